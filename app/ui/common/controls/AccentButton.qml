import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The accent button of dialog footers, in the primary colour or the secondary one. Without a
// callback it is disabled and shows the primary colour at half strength, whatever its colour.
Button {
    id: button
    property var callback: null
    property string label
    property bool hideLabel: false
    property bool secondary: false

    text: label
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
        color: button.hideLabel ? "transparent" : button.enabled ? Theme.colorOnBackground : Theme.disabledText
        font.pixelSize: Theme.bodyMediumSize
    }
    background: Rectangle {
        objectName: "accentBackground"
        radius: 8
        color: !button.enabled ? Theme.withAlpha(Theme.primary, 0.5)
             : button.secondary ? Theme.secondary : Theme.primary
    }
}
