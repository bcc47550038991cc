import QtQuick
import Vorlane

// Stand-in for the main window of the scenes subsystem. The root flow view starts the update check when it first builds.
Rectangle {
    objectName: "flatlandPage"
    color: Theme.background
    Text {
        anchors.centerIn: parent
        text: "Vorlane Hub"
        color: Theme.colorOnSurface
        font.pixelSize: Theme.titleLargeSize
        textFormat: Text.PlainText
    }
}
