import QtQuick
import Vorlane.Common

// The main window: the product name on the theme's background. The root flow view starts the
// update check when it first builds.
Rectangle {
    objectName: "flatlandPage"
    color: Theme.background
    PlainText {
        anchors.centerIn: parent
        text: "Vorlane Hub"
        color: Theme.colorOnSurface
        font.pixelSize: Theme.titleLargeSize
    }
}
