import QtQuick
import Vorlane.Common
import Vorlane.Credits

// The scenes list's title with the connections, jobs and credits indicators on the right.
Item {
    id: header
    objectName: "sceneTabHeader"
    implicitHeight: 72
    PlainText {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: "Scenes"
        color: Theme.withAlpha(Theme.colorOnBackground, 0.9)
        font.pixelSize: 20
        font.weight: Font.Medium
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        SoftwareConnectionsIndicator { anchors.verticalCenter: parent.verticalCenter }
        JobsIndicator { anchors.verticalCenter: parent.verticalCenter }
        CreditsIndicator { anchors.verticalCenter: parent.verticalCenter }
    }
}
