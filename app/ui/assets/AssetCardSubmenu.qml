import QtQuick
import Vorlane.Common

// A titled submenu of an asset card's menu: plain actions only.
VorlaneMenu {
    id: menu
    objectName: "assetCardSubmenu"
    property var entries: []
    signal chosen(int action)

    Repeater {
        model: menu.entries
        VorlaneMenuItem {
            required property var modelData
            objectName: "menuItem_" + modelData.label
            text: modelData.label
            onTriggered: menu.chosen(modelData.action)
        }
    }
}
