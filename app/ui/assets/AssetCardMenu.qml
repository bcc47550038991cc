import QtQuick
import Vorlane.Common

// The context menu of an asset card, rebuilt from its entries (record_menus.h's elements):
// actions, separators and one titled submenu; destructive actions in the error colour. It says
// which action was chosen (a MenuActions.Action).
VorlaneMenu {
    id: menu
    objectName: "assetCardMenu"
    property var entries: []
    signal chosen(int action)
    title: "Options"

    onEntriesChanged: rebuild()

    function rebuild() {
        while (menu.count > 0) menu.removeItem(menu.itemAt(0))
        for (let i = 0; i < entries.length; ++i) {
            const e = entries[i]
            if (e.separator) {
                menu.addItem(separator.createObject(menu))
            } else if (e.items.length > 0) {
                const sub = submenu.createObject(menu, { title: e.label, entries: e.items })
                sub.chosen.connect(a => menu.chosen(a))
                menu.addMenu(sub)
            } else {
                const item = action.createObject(menu, { text: e.label, menuAction: e.action, destructive: e.destructive })
                item.triggered.connect(() => menu.chosen(item.menuAction))
                menu.addItem(item)
            }
        }
    }

    Component {
        id: action
        VorlaneMenuItem {
            id: item
            property int menuAction
            objectName: "menuItem_" + text
        }
    }
    Component { id: separator; VorlaneMenuSeparator {} }
    Component { id: submenu; AssetCardSubmenu {} }
}
