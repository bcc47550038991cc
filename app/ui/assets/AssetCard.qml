pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Assets
import Vorlane.AssetPages
import Vorlane.RecordMenus

// One asset of the grid: a plain preview from the feed item until its records are synced, then
// the version it shows with its badge and marks, and the menu for the version's owner.
Item {
    id: card
    objectName: "assetCard"
    property var row
    property int rowIndex
    property AssetsGridModel gridModel
    property Flickable scrollView
    // The grid reuses its cards: what the card shows follows this asset, and a menu still open
    // for the last one closes, as it does when the card is put away.
    readonly property string uid: row ? row.uid : ""
    onUidChanged: if (button.menu) button.menu.close()
    onVisibleChanged: if (!visible && button.menu) button.menu.close()
    readonly property AssetCardModel model: AssetCardModel {
        id: cardModel
        grid: card.gridModel
        uid: card.uid
        onFailureToast: (message, details, stackTrace) => Toasts.assetErrorVorlaneToast(card, message, details, stackTrace)
        onActionFailed: (title, message) => Toasts.showErrorMessageDialog(card, message, title)
        onDeleteFinished: (dialog, error) => {
            if (error.length > 0 && dialog && !dialog.closing) Toasts.showErrorMessageDialog(card, error, "Delete Error")
            if (dialog) Dialogs.closeRoute(dialog)
        }
    }
    readonly property bool versioned: cardModel.state.form === AssetCardKinds.Versioned

    // Eager loads each time more than half of the card comes into view; its menu closes once the
    // card is out of view.
    VisibilityDetector {
        width: card.width
        height: card.height
        viewport: card.scrollView
        onVisibilityReported: fraction => {
            cardModel.visibleFraction(fraction)
            if (fraction === 0 && button.menu) button.menu.close()
        }
    }

    // The versioned card's button: 216 wide, centred in its cell, under the square and the name.
    Rectangle {
        id: button
        objectName: "assetVersionedCard"
        visible: card.versioned
        width: 216
        height: content.height + 24
        // Centred on a whole pixel, as the card itself is.
        x: Math.round((card.width - width) / 2)
        radius: 8
        color: hover.hovered ? Theme.assetCardHover : "transparent"
        HoverHandler { id: hover }
        TapHandler {
            acceptedButtons: Qt.RightButton
            enabled: cardModel.state.menuAllowed
            // Built when opened, from the version shown then.
            onTapped: (point) => {
                if (!button.menu) button.menu = menuComponent.createObject(button) as RecordMenu
                const menu = button.menu
                menu.elements = cardModel.state.menu
                menu.popup(button, point.position)
            }
        }
        // Made at its first opening: most cards are never asked for it.
        property RecordMenu menu: null
        Component {
            id: menuComponent
            RecordMenu {
                objectName: "assetCardMenu"
                title: "Options"
                onChosen: (action) => card.act(action)
            }
        }
    }

    // The square and the name, one view for both forms: the preview's inset 4, without button,
    // badge or menu, until the records are synced, then inside the versioned card's button.
    Column {
        id: content
        objectName: "assetCardContent"
        x: card.versioned ? button.x + 12 : 4
        y: card.versioned ? 12 : 4
        width: card.versioned ? button.width - 24 : Math.min(216, card.width) - 8
        spacing: 6.5
        Item {
            width: parent.width
            height: width
            AssetThumbnail {
                anchors.fill: parent
                url: cardModel.state.thumbnailUrl
                imageSize: card.versioned ? Math.floor(Screen.devicePixelRatio * 216) : 216
                backgroundColor: cardModel.state.hasBackground ? cardModel.state.backgroundColor : Theme.surface
                ownBackground: cardModel.state.hasBackground
            }
            ComponentSlot {
                id: marks
                anchors.fill: parent
                fillsHeight: true
                visible: card.versioned
                // Kept once built: a reused card shows each new asset's preview first.
                sourceComponent: card.versioned || marks.item ? annotations : null
                Component {
                    id: annotations
                    AssetAnnotations { model: cardModel }
                }
            }
        }
        PlainText {
            objectName: "assetName"
            width: parent.width
            text: cardModel.state.name
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.colorOnBackground
            font.pixelSize: Theme.titleMediumSize
            font.weight: Font.Medium
        }
    }

    function act(action) {
        switch (action) {
        case MenuActions.Details:
            Dialogs.open(card, dialogs.details, {})
            break
        case MenuActions.UpdateSource: {
            cardModel.beginSourceUpdate()
            const dialog = Dialogs.open(card, dialogs.upload, {
                page: dialogs.sourcePage,
                pageProperties: { composableId: cardModel.state.composableId, versionId: cardModel.state.shownVersionId }
            })
            // The card may be gone by the time the page closes; the page resets the holder itself then.
            if (dialog) dialog.finished.connect(() => { if (card) card.model.endSourceUpdate() })
            else cardModel.endSourceUpdate()
            break
        }
        case MenuActions.Thumbnail: {
            const dialog = Dialogs.open(card, dialogs.upload, {
                page: dialogs.thumbnailPage,
                pageProperties: { versionId: cardModel.state.shownVersionId }
            })
            if (dialog) dialog.finished.connect(() => { if (card) card.gridModel.refreshAfter(2000) })
            break
        }
        case MenuActions.Reprocess: cardModel.reprocess(); break
        case MenuActions.Cancel: cardModel.cancelBuild(); break
        case MenuActions.GenerateStudioPreview: cardModel.generateSplat(); break
        case MenuActions.RetryStudioPreview: cardModel.retryStudioPreview(); break
        case MenuActions.RegenerateStudioPreview: {
            const uid = cardModel.uid
            const dialog = Dialogs.open(card, dialogs.regenerate, {
                title: "Regenerate Studio Preview",
                message: ViewKit.withName("Are you sure you want to regenerate studio view for <b>%1</b> ?", cardModel.composableName()),
                confirmAction: (rerender) => cardModel.regenerateSplat(uid, rerender)
            })
            if (dialog) dialog.finished.connect(() => { if (card) card.gridModel.refreshAfter(2000) })
            break
        }
        case MenuActions.CopyUid:
            Dialogs.showCopyUidDialog(card, cardModel.copyUidText(), "Asset")
            break
        case MenuActions.OpenFullError: {
            const e = cardModel.fullError()
            Dialogs.showFullErrorDialog(card, e.message, e.details, e.stackTrace, e.title)
            break
        }
        case MenuActions.DeleteSelection: {
            const uid = cardModel.uid
            Dialogs.showConfirmationDialog(card, "Delete Asset",
                ViewKit.withName("Are you sure you want to delete <b>%1</b> ?", cardModel.composableName()),
                (dialog) => cardModel.deleteAsset(uid, dialog))
            break
        }
        }
    }

    AssetCardDialogs { id: dialogs }
}
