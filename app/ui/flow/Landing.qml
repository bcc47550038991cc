import QtQuick
import QtQuick.Controls
import Vorlane.Common

// While the sign-in state settles: a centred loading indicator.
Rectangle {
    objectName: "landingPage"
    color: Theme.background
    BusyIndicator {
        objectName: "landingBusy"
        anchors.centerIn: parent
        running: true
    }
}
