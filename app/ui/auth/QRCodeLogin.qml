import QtQuick
import Vorlane.Common

// The sign-in page: its title on black. The page flow leaves it once the user is signed in.
Rectangle {
    objectName: "qrCodeLoginPage"
    color: Theme.signInBackground
    PlainText {
        anchors.centerIn: parent
        text: "Sign in"
        color: Theme.colorOnBackground
        font.pixelSize: Theme.titleLargeSize
    }
}
