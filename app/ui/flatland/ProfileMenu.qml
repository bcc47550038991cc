import QtQuick
import Vorlane.Common
import Vorlane.Flatland

// The profile button's menu, above the button; made when it first opens.
VorlaneMenu {
    id: menu
    objectName: "profileMenu"
    required property FlatlandModel model
    y: -height
    VorlaneMenuItem {
        objectName: "logoutButton"
        text: "Logout"
        onTriggered: menu.model.logout()
    }
}
