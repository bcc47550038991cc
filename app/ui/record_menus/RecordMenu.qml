import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.RecordMenus

// A context menu built from a menu table (record_menus.h's elements): actions, separators and
// titled submenus of plain actions; destructive actions in the error colour, an element shown but
// not offered dimmed with its tooltip. Over a record's menu model (a TakeMenuModel or a
// RenderMenuModel) it shows the elements the model froze when it opened and hands the chosen one
// to the model; otherwise it shows `elements` and only says which action was chosen.
VorlaneMenu {
    id: menu
    objectName: "recordMenu"
    property var menuModel: null
    // The view that the menu's toasts and dialogs go over.
    property Item context: null
    property var elements: []
    // An offered element was chosen: its action (a MenuActions.Action) and its place in its list.
    signal chosen(int action, int index)

    onElementsChanged: rebuild()
    onChosen: (action, index) => { if (menu.menuModel) menu.menuModel.trigger(index, menu.context) }

    // Freezes the record's elements and the selection, then shows the menu at (x, y) of `over`.
    function openAt(over, x, y) {
        if (!menu.menuModel) return
        menu.menuModel.freeze()
        if (!menu.menuModel.available || menu.menuModel.elements.length === 0) return
        menu.elements = menu.menuModel.elements
        menu.popup(over, x, y)
    }
    function rebuild() {
        while (menu.count > 0) {
            const sub = menu.menuAt(0)
            const old = sub ? menu.takeMenu(0) : menu.takeItem(0)
            if (old) old.destroy()
        }
        for (let i = 0; i < menu.elements.length; ++i) {
            const e = menu.elements[i]
            // Owned by the menu, not by the script engine's collector.
            if (e.separator) {
                menu.addItem(separatorComponent.createObject(menu))
            } else if (e.items.length > 0) {
                const sub = submenuComponent.createObject(menu, { title: e.label, elements: e.items })
                sub.chosen.connect(action => menu.chosen(action, -1))
                menu.addMenu(sub)
            } else {
                menu.addItem(entryComponent.createObject(menu, {
                    owner: menu, elementIndex: i, menuAction: e.action, text: e.label, destructive: e.destructive,
                    offered: e.enabled, tip: e.tooltip, objectName: "menuItem_" + e.name }))
            }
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
            property RecordMenu owner: null
            property int elementIndex: -1
            property int menuAction: MenuActions.None
            onTriggered: if (entry.offered && entry.owner) entry.owner.chosen(entry.menuAction, entry.elementIndex)
        }
    }
    Component {
        id: submenuComponent
        RecordSubmenu {}
    }
}
