import QtQuick
import Vorlane.Common

// The frame of the asset update pages, opened with Dialogs.open: it holds one page, built from
// `page` with `pageProperties`, and closes when the page asks.
ModalRoute {
    id: dialog
    property Component page
    property var pageProperties: ({})

    contentItem: shownContent
    // Built at once, ids and all, and handed to the deferred contentItem.
    readonly property Item shownContent: Rectangle {
        color: Theme.background
        radius: 12
        clip: true
        implicitWidth: pageLoader.item ? (pageLoader.item as Item).implicitWidth : 0
        implicitHeight: pageLoader.item ? (pageLoader.item as Item).implicitHeight : 0
        Behavior on implicitWidth { NumberAnimation { duration: 300 } }
        Behavior on implicitHeight { NumberAnimation { duration: 300 } }
        Loader {
            id: pageLoader
            sourceComponent: dialog.page
            onLoaded: {
                for (const key in dialog.pageProperties) item[key] = dialog.pageProperties[key]
                item.closeRequested.connect(() => dialog.pop())
            }
        }
    }
}
