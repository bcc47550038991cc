import QtQuick
import QtQuick.Controls
import Vorlane.Common

// A record's context menu over its menu model: built from the elements the model froze when the
// menu opened. An element shown but not offered is drawn dimmed with its tooltip.
VorlaneMenu {
    id: menu
    objectName: "recordMenu"
    // A TakeMenuModel or a RenderMenuModel.
    property var menuModel: null
    // The view that the menu's toasts and dialogs go over.
    property Item context: null

    // Freezes the record's elements and the selection, then shows the menu at (x, y) of `over`.
    function openAt(over, x, y) {
        if (!menu.menuModel) return
        menu.menuModel.freeze()
        if (!menu.menuModel.available || menu.menuModel.elements.length === 0) return
        menu.rebuild()
        menu.popup(over, x, y)
    }
    function rebuild() {
        while (menu.count > 0) {
            const old = menu.takeItem(0)
            if (old) old.destroy()
        }
        const elements = menu.menuModel.elements
        for (let i = 0; i < elements.length; ++i) {
            const e = elements[i]
            // Owned by the menu, not by the script engine's collector.
            const made = e.separator ? separatorComponent.createObject(menu)
                                     : entryComponent.createObject(menu, {
                                           owner: menu, elementIndex: i, label: e.label, destructive: e.destructive,
                                           offered: e.enabled, tip: e.tooltip, objectName: "menuItem_" + e.name })
            menu.addItem(made)
        }
    }

    Component {
        id: separatorComponent
        VorlaneMenuSeparator { objectName: "menuSeparator" }
    }
    Component {
        id: entryComponent
        VorlaneMenuItem {
            id: entry
            property var owner: null
            property int elementIndex: -1
            property string label
            text: label
            onTriggered: if (entry.offered && entry.owner) entry.owner.menuModel.trigger(entry.elementIndex, entry.owner.context)
        }
    }
}
