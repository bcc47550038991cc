pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common
import Vorlane.RecordMenus
import Vorlane.Takes

// One row of the take list, kept live by its take's holder: a loading bar per cell until the take
// is known, then its cells. A click selects (Shift extends, Command toggles); a secondary click
// opens the take menu for the selection, or for this take alone when it is not selected.
Item {
    id: card
    property var row
    property int rowIndex
    property TakeViewModel takeView
    property BlockViewColumns columns
    property TakeSelectionModel selection
    property Flickable scrollView
    readonly property TakeCardModel model: TakeCardModel {
        view: card.takeView
        peek: card.row ? card.row.peek : undefined
        dataSource: card.row ? card.row.dataSource : 0
        selected: blockRow.selected
    }
    readonly property bool stripe: card.rowIndex % 2 === 0
    objectName: "takeCard_" + model.uid
    implicitHeight: 52

    // More than half of the row on screen asks for a fresher copy.
    VisibilityDetector {
        width: card.width
        height: card.height
        viewport: card.scrollView
        trackedY: card.y
        onVisibilityReported: fraction => card.model.visibleFraction(fraction)
    }

    Item {
        objectName: "cardInfo"
        anchors.fill: parent
        BlockViewShimmerRow {
            objectName: "takeShimmerRow"
            visible: !card.model.state.synced
            anchors.fill: parent
            columns: card.columns
            stripe: card.stripe
        }
        BlockViewRow {
            id: blockRow
            objectName: "takeBlockViewRow"
            visible: card.model.state.synced
            anchors.fill: parent
            item: card.model
            itemId: card.model.uid
            rowIndex: card.rowIndex
            stripe: card.stripe
            columns: card.columns
            selection: card.selection as BlockSelectionModel
        }
        MouseArea {
            objectName: "takeMenuArea"
            anchors.fill: parent
            enabled: card.model.state.synced
            acceptedButtons: Qt.RightButton
            onClicked: mouse => card.openMenu(mouse.x, mouse.y)
        }
    }

    // Made when first asked for and kept, so that a batch delete still reports to the list.
    property TakeMenu menu: null
    function openMenu(x, y) {
        if (!card.menu) card.menu = menuComponent.createObject(card) as TakeMenu
        if (!card.menu) return null
        card.menu.selection = card.model.prepareMenu(card.selection)
        card.menu.openAt(card, x, y)
        return card.menu
    }
    Component {
        id: menuComponent
        TakeMenu {
            context: card.scrollView ? card.scrollView : card
            takeId: card.model.takeId
            takeUid: card.model.uid
            sequenceNumber: card.model.state.sequenceNumber
            onDeleted: uids => { if (card.takeView) card.takeView.takesDeleted(uids) }
        }
    }
}
