import QtQuick
import QtQuick.Controls
import Vorlane

// While the sign-in state settles: a centred loading indicator.
Rectangle {
    objectName: "landingPage"
    color: Theme.background
    BusyIndicator {
        anchors.centerIn: parent
        running: true
        palette.dark: Theme.primary
    }
}
