import QtQuick
import Vorlane

// Stand-in for the main window of the scenes subsystem. Its first build starts the update check.
Rectangle {
    objectName: "flatlandPage"
    signal built()
    color: Theme.background
    Component.onCompleted: built()
    Text {
        anchors.centerIn: parent
        text: "Vorlane Hub"
        color: Theme.colorOnSurface
        font.pixelSize: Theme.titleLargeSize
        textFormat: Text.PlainText
    }
}
