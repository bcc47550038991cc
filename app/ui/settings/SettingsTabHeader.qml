import QtQuick
import Vorlane.Common

Item {
    implicitHeight: 72
    Text {
        textFormat: Text.PlainText
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        text: "Settings"
        color: Theme.colorOnBackground
        opacity: 0.9
        font.pixelSize: 20
        font.weight: Font.Medium
    }
}
