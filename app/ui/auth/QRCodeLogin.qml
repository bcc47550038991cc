import QtQuick
import Vorlane

// The sign-in page: its title on black. The page flow leaves it once the user is signed in.
Rectangle {
    objectName: "qrCodeLoginPage"
    color: "black"
    Text {
        anchors.centerIn: parent
        text: "Sign in"
        color: Theme.colorOnBackground
        font.pixelSize: Theme.titleLargeSize
        textFormat: Text.PlainText
    }
}
