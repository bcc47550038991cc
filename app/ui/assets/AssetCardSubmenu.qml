import QtQuick
import QtQuick.Controls
import Vorlane.Common

// A titled submenu of an asset card's menu: plain actions only.
Menu {
    id: menu
    objectName: "assetCardSubmenu"
    property var entries: []
    signal chosen(string title)

    Repeater {
        model: menu.entries
        MenuItem {
            required property var modelData
            objectName: "menuItem_" + modelData.title
            text: modelData.title
            onTriggered: menu.chosen(modelData.title)
        }
    }
}
