import QtQuick
import QtQuick.Controls
import Vorlane.Common

// A filled dialog button, at least 105 wide; without a callback it is disabled.
Button {
    id: button
    property string label
    property var callback: null
    property color fill: Theme.primary
    property int labelSize: Theme.bodyMediumSize
    property int labelWeight: Font.Normal

    text: label
    enabled: typeof callback === "function"
    onClicked: {
        const run = callback
        if (typeof run === "function") run()
    }
    implicitWidth: Math.max(105, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 36
    leftPadding: 24
    rightPadding: 24
    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.enabled ? Theme.colorOnBackground : Theme.disabledText
        font.pixelSize: button.labelSize
        font.weight: button.labelWeight
    }
    background: Rectangle {
        radius: 8
        color: !button.enabled ? Theme.disabledFill : button.down ? Theme.pressedShade(button.fill)
             : button.hovered ? Theme.hoveredShade(button.fill) : button.fill
    }
}
