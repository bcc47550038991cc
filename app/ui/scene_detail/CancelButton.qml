import QtQuick
import QtQuick.Controls
import Vorlane.Common

// "Cancel" of a running version step; without an action the whole button is at half opacity.
Item {
    id: root
    property var action: null
    readonly property bool active: typeof action === "function"
    implicitWidth: button.implicitWidth + 10
    implicitHeight: 30
    opacity: active ? 1 : 0.5

    Button {
        id: button
        objectName: "cancelButton"
        height: 30
        enabled: root.active
        leftPadding: 14
        rightPadding: 14
        onClicked: { const run = root.action; if (typeof run === "function") run() }
        background: Rectangle { radius: 8; color: Theme.sceneButtonFill }
        contentItem: Text {
            text: "Cancel"
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            color: Theme.withAlpha(Theme.colorOnSurface, 0.5)
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }
}
