import QtQuick

// The stand-in of a row whose data is loading: a bar in every cell.
Item {
    property list<BlockViewSection> sections
    property bool stripe: false

    implicitHeight: card.implicitHeight
    BlockViewCard {
        id: card
        x: 12
        width: parent.width - 24
        height: parent.height
        // The same list type on both sides; the 6.4 linter misreads list-to-list bindings.
        sections: parent.sections // qmllint disable type
        shimmer: true
    }
}
