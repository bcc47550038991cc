pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Vorlane.Common
import Vorlane.RecordMenus
import Vorlane.ScenesTab

// One scene of the list, kept live by the scene's holder: name, counts, editing flag and the
// feed's update time. A click opens the scene; a secondary click offers Rename, Copy UID, Delete.
AbstractButton {
    id: card
    property var row
    property int rowIndex
    property var scenes: null
    property Flickable flickable
    readonly property SceneCardModel model: SceneCardModel {
        peek: card.row ? card.row.peek : undefined
        dataSource: card.row ? card.row.dataSource : 0
        scenes: card.scenes
        onCloseDialog: (route, result) => Dialogs.closeRoute(route, result)
    }
    readonly property real composableId: model.state.composableId
    objectName: "sceneCard_" + model.state.uid
    implicitHeight: 56
    hoverEnabled: true
    background: Rectangle {
        color: card.hovered ? Theme.withAlpha(Theme.colorOnBackground, 0.04) : "transparent"
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.dividerGlass8 }
    }

    // More than half of the row on screen asks for a fresher copy.
    VisibilityDetector {
        width: card.width
        height: card.height
        viewport: card.flickable
        onVisibilityReported: fraction => card.model.visibleFraction(fraction)
    }

    component Cell: PlainText {
        height: parent.height
        leftPadding: 16
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: Theme.withAlpha(Theme.colorOnBackground, 0.5)
        font.pixelSize: Theme.bodyMediumSize
    }

    contentItem: Row {
        leftPadding: 16
        rightPadding: 16
        PlainText {
            objectName: "sceneName"
            width: card.width - 32 - 130 - 130 - 120 - 200
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text: card.model.state.name
            color: Theme.colorOnBackground
            font.pixelSize: Theme.bodyMediumSize
        }
        Cell { objectName: "sceneTakeCount"; width: 130; text: card.model.state.takeCount }
        Cell { objectName: "sceneRenderCount"; width: 130; text: card.model.state.renderCount }
        Item {
            width: 120
            height: parent.height
            TintedIcon {
                objectName: "sceneEditing"
                visible: card.model.state.synced
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                size: 16
                path: card.model.state.editingEnabled ? Icons.checkCircle : Icons.crossCircle
                color: card.model.state.editingEnabled ? Theme.sceneEditingOn : Theme.sceneEditingOff
            }
        }
        Cell { objectName: "sceneLastUpdated"; width: 200; text: card.model.state.lastUpdated }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: card.openMenu()
    }
    // Made on demand: a menu in every row would weigh on long lists. Its type, and the menu
    // documents it uses, load with the first menu opened.
    function openMenu() {
        const menu = menuType.component().createObject(card, { objectName: "sceneCardMenu" }) as T.Menu
        if (!menu) return null
        menu.closed.connect(menu.destroy)
        menu.chosen.connect(action => card.act(action))
        menu.elements = card.model.menu
        menu.popup()
        return menu
    }
    ModuleType { id: menuType; module: "Vorlane.RecordMenus"; type: "RecordMenu" }
    function act(action) {
        switch (action) {
        case MenuActions.Rename: card.openRename(); break
        case MenuActions.CopyUid: Dialogs.showCopyUidDialog(card, "c-" + card.model.state.uid, "Scene"); break
        case MenuActions.DeleteSelection: card.openDelete(); break
        }
    }
    function openRename() {
        return Dialogs.showRenameDialog(card, "Rename Scene", "Enter a new name for the scene:", card.model.state.name,
                                        (text, route) => card.model.rename(text, route, card))
    }
    // What the scene's page is opened with, so that it can name the scene before (or without) its
    // own record.
    function pagePeek() {
        return { composableUid: card.model.state.uid, sceneName: card.model.state.name }
    }
    function openDelete() {
        const message = "Are you sure you want to delete " + ViewKit.withName("<b>%1</b>", card.model.state.name) + " ?"
        return Dialogs.showConfirmationDialog(card, "Delete Scene", message, route => card.model.deleteScene(route, card))
    }
}
