import QtQuick
import Vorlane.Common

// Shown when start-up fails, in place of an empty window.
Rectangle {
    objectName: "startupError"
    property string message
    color: Theme.background
    implicitWidth: 478
    implicitHeight: 296
    PlainText {
        anchors.centerIn: parent
        width: parent.width - 48
        text: parent.message
        color: Theme.colorOnBackground
        font.pixelSize: Theme.bodyMediumSize
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
}
