import QtQuick
import Vorlane.Auth

// While the sign-in state settles: a centred loading indicator on the window's background (the
// window clears to the theme's background; a fill of the same colour would be drawn for nothing).
Item {
    objectName: "landingPage"
    SignInSpinner {
        objectName: "landingBusy"
        anchors.centerIn: parent
    }
}
