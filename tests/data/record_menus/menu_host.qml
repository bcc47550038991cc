import QtQuick
import Vorlane.Common
import Vorlane.RecordMenus

// A card-sized view to open the take and render menus over.
Rectangle {
    id: host
    color: Theme.background
    width: 640
    height: 480
    property var deletedUids: []
    property alias takeMenu: takeMenu
    property alias renderMenu: renderMenu

    Rectangle {
        id: card
        objectName: "menuCard"
        x: 24
        y: 24
        width: 280
        height: 72
        radius: 8
        color: Theme.surfaceVariant
        MoreButton {
            id: more
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.rightMargin: 8
        }
    }
    TakeMenu {
        id: takeMenu
        context: card
        onDeleted: uids => host.deletedUids = uids
    }
    RenderMenu {
        id: renderMenu
        context: card
        onDeleted: uids => host.deletedUids = uids
    }
    function openTake(id, uid, sequenceNumber, selection) {
        takeMenu.takeId = id
        takeMenu.takeUid = uid
        takeMenu.sequenceNumber = sequenceNumber
        takeMenu.selection = selection
        takeMenu.openAt(more, more.width, 0)
    }
    function openRender(id, selection) {
        renderMenu.renderId = id
        renderMenu.selection = selection
        renderMenu.openAt(more, more.width, 0)
    }
}
