import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The context menu of an asset card, rebuilt from its entries: actions, separators and one
// titled submenu; destructive actions in the error colour.
Menu {
    id: menu
    objectName: "assetCardMenu"
    property var entries: []
    signal chosen(string title)
    title: "Options"

    onEntriesChanged: rebuild()

    function rebuild() {
        while (menu.count > 0) menu.removeItem(menu.itemAt(0))
        for (let i = 0; i < entries.length; ++i) {
            const e = entries[i]
            if (e.kind === "separator") {
                menu.addItem(separator.createObject(menu))
            } else if (e.kind === "submenu") {
                const sub = submenu.createObject(menu, { title: e.title, entries: e.items })
                sub.chosen.connect(t => menu.chosen(t))
                menu.addMenu(sub)
            } else {
                const item = action.createObject(menu, { text: e.title, destructive: e.destructive })
                item.triggered.connect(() => menu.chosen(item.text))
                menu.addItem(item)
            }
        }
    }

    Component {
        id: action
        MenuItem {
            id: item
            property bool destructive: false
            objectName: "menuItem_" + text
            contentItem: Text {
                text: item.text
                textFormat: Text.PlainText
                color: item.destructive ? Theme.error : Theme.colorOnBackground
                font.pixelSize: Theme.bodyMediumSize
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
    Component { id: separator; MenuSeparator {} }
    Component { id: submenu; AssetCardSubmenu {} }
}
