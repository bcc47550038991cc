import QtQuick
import QtQuick.Controls
import Vorlane.Common

// An entry of a VorlaneMenu: destructive entries in the error red; an entry shown but not offered
// is dimmed, takes no action and explains itself with its tip.
MenuItem {
    id: entry
    property bool destructive: false
    property bool offered: true
    property string tip
    hoverEnabled: true
    implicitHeight: 30
    VorlaneToolTip {
        visible: entry.hovered && entry.tip.length > 0
        text: entry.tip
    }
    contentItem: Text {
        leftPadding: 8
        rightPadding: entry.subMenu ? 16 : 0
        text: entry.text
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font.pixelSize: Theme.bodyMediumSize
        color: !entry.offered || !entry.enabled ? Theme.disabledText
                                                : entry.destructive ? Theme.sceneErrorRed : Theme.colorOnBackground
    }
    arrow: TintedIcon {
        x: entry.width - width - 6
        anchors.verticalCenter: parent.verticalCenter
        visible: entry.subMenu !== null
        size: 16
        color: Theme.colorOnBackground
        path: Icons.chevronRight
    }
    background: Rectangle {
        radius: 4
        color: entry.highlighted && entry.offered ? Theme.disabledFill : "transparent"
    }
}
