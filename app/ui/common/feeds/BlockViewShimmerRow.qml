import QtQuick

// The stand-in of a row whose data is loading: a bar in every cell.
Item {
    id: shimmerRow
    property BlockViewColumns columns
    property bool stripe: false

    implicitHeight: card.implicitHeight
    BlockViewCard {
        id: card
        x: 12
        width: parent.width - 24
        height: parent.height
        columns: shimmerRow.columns
        shimmer: true
    }
}
