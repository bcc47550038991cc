import QtQuick
import Vorlane.Common

// The card every toast sits on: at least 64 high, 16 px inside, 8 px of margin (topSpace above),
// 6 px corners. hovering tells whether the pointer is over the card, its buttons included.
Item {
    id: card
    default property alias content: body.data
    property real horizontalInset: 16
    property real topSpace: 8
    readonly property alias hovering: hover.hovering
    implicitWidth: Theme.toastWidth
    implicitHeight: Math.max(64, body.childrenRect.height + 32) + card.topSpace + 8

    OnHoverShow {
        id: hover
        anchors.fill: parent
        anchors.margins: 8
        anchors.topMargin: card.topSpace
        Rectangle {
            width: hover.width
            height: hover.height
            radius: 6
            color: Theme.surfaceVariant
            border.color: Theme.dividerGlass10
            Item {
                id: body
                anchors.fill: parent
                anchors.leftMargin: card.horizontalInset
                anchors.rightMargin: card.horizontalInset
                anchors.topMargin: 16
                anchors.bottomMargin: 16
            }
        }
    }
}
