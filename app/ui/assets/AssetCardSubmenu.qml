import QtQuick
import QtQuick.Controls
import Vorlane.Common

// A titled submenu of an asset card's menu: plain actions only.
Menu {
    id: menu
    objectName: "assetCardSubmenu"
    property var entries: []
    signal chosen(string action)

    Repeater {
        model: menu.entries
        MenuItem {
            required property var modelData
            objectName: "menuItem_" + modelData.label
            text: modelData.label
            onTriggered: menu.chosen(modelData.action)
        }
    }
}
