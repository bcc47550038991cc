import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The version action's filled button; without an action it is disabled.
Item {
    id: root
    property string label
    property var action: null
    property bool primary: false
    property string tooltip: ""
    readonly property bool active: typeof action === "function"
    implicitWidth: button.implicitWidth + 10
    implicitHeight: 30

    Button {
        id: button
        objectName: "headerButton"
        height: 30
        enabled: root.active
        leftPadding: 14
        rightPadding: 14
        hoverEnabled: true
        onClicked: { const run = root.action; if (typeof run === "function") run() }
        background: Rectangle {
            radius: 8
            color: root.primary ? Theme.primary : Theme.sceneButtonFill
        }
        contentItem: Text {
            objectName: "headerButtonLabel"
            text: root.label
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            color: !root.active ? Theme.disabledText : root.primary ? Theme.colorOnBackground : Theme.primary
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        VorlaneToolTip {
            visible: button.hovered && root.tooltip.length > 0
            text: root.tooltip
        }
    }
}
