import QtQuick

// Tells its children whether the pointer is over it: they bind to hovering, for example a close
// button that shows only while the pointer rests on a toast.
Item {
    id: region
    default property alias content: slot.data
    readonly property bool hovering: hover.hovered

    implicitWidth: slot.childrenRect.width
    implicitHeight: slot.childrenRect.height

    HoverHandler { id: hover }
    Item {
        id: slot
        anchors.fill: parent
    }
}
