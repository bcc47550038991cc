import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The "New Asset" button of the assets tab header.
Button {
    id: button
    property var callback: null
    text: "New Asset"
    enabled: typeof callback === "function"
    onClicked: {
        const run = callback
        if (typeof run === "function") run()
    }
    implicitHeight: 30
    leftPadding: 21
    rightPadding: 21
    topPadding: 0
    bottomPadding: 0
    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.enabled ? Theme.colorOnBackground : Theme.disabledText
        font.pixelSize: 14
        font.weight: Font.Medium
    }
    background: Rectangle {
        radius: 8
        color: button.down ? Theme.pressedShade(Theme.primary) : Theme.primary
        opacity: button.enabled ? 1 : 0.5
    }
}
