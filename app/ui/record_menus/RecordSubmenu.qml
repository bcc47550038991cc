pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common

// A titled submenu of a RecordMenu: plain actions only.
VorlaneMenu {
    id: menu
    objectName: "recordSubmenu"
    property var elements: []
    signal chosen(int action)

    Repeater {
        model: menu.elements
        VorlaneMenuItem {
            id: entry
            required property var modelData
            objectName: "menuItem_" + entry.modelData.name
            text: entry.modelData.label
            destructive: entry.modelData.destructive
            offered: entry.modelData.enabled
            tip: entry.modelData.tooltip
            onTriggered: if (entry.offered) menu.chosen(entry.modelData.action)
        }
    }
}
