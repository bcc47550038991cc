import QtQuick
import Vorlane.Common
import Vorlane.Credits
import Vorlane.Main

// The main window: the product name on the theme's background, with the credits indicator and
// "Logout" at the top right. The root flow view starts the update check when it first builds.
Rectangle {
    id: flatland
    objectName: "flatlandPage"
    color: Theme.background
    readonly property FlatlandModel model: FlatlandModel {}
    PlainText {
        anchors.centerIn: parent
        text: "Vorlane Hub"
        color: Theme.colorOnSurface
        font.pixelSize: Theme.titleLargeSize
    }
    Row {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        spacing: 12
        CreditsIndicator {}
        AccentButton {
            objectName: "logoutButton"
            label: "Logout"
            buttonType: "secondary"
            callback: () => flatland.model.logout()
        }
    }
}
