import QtQuick
import Vorlane.Auth
import Vorlane.Common

// While the sign-in state settles: a centred loading indicator.
Rectangle {
    objectName: "landingPage"
    color: Theme.background
    SignInSpinner {
        objectName: "landingBusy"
        anchors.centerIn: parent
    }
}
