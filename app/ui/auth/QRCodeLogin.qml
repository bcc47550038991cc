import QtQuick
import Vorlane

// Stand-in for the QR-code sign-in page of the account subsystem.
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
