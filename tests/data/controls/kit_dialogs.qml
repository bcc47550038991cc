import QtQuick
import Vorlane.Common

// A page to open the shared dialogs from; what the dialogs hand back is kept in properties.
Rectangle {
    id: page
    width: 900
    height: 600
    color: Theme.background
    property int confirmPresses: 0
    property var renamed: []
    property var lastRoute: null
    property var finishedWith: undefined
    property bool closeFromAction: false
    property bool confirmCloses: false

    Text {
        objectName: "pageText"
        x: 24; y: 24
        text: "Scenes"
        color: Theme.colorOnBackground
        font.pixelSize: Theme.titleLargeSize
    }

    function confirmation(title, message) {
        lastRoute = Dialogs.showConfirmationDialog(page, title, message, route => {
            page.confirmPresses += 1
            if (page.confirmCloses) route.pop(true)
        })
        return lastRoute
    }
    function rename(hint) {
        lastRoute = Dialogs.showRenameDialog(page, "Rename Scene", "Enter a new name for this scene.", hint,
            (text, route) => {
                page.renamed = page.renamed.concat([text])
                // What a caller does that closes the dialog itself once the rename is sent.
                if (page.closeFromAction) route.pop(true)
            })
        return lastRoute
    }
    function copyUid(text, kind) { lastRoute = Dialogs.showCopyUidDialog(page, text, kind); return lastRoute }
    function copyErrorDetails(text) { lastRoute = Dialogs.showCopyErrorDetailsDialog(page, text, "Error"); return lastRoute }
    function networkError() { lastRoute = Dialogs.showSSEReconnectDialog(page); return lastRoute }
    function fullError(message, identifiers, trace, title) {
        lastRoute = Dialogs.showFullErrorDialog(page, message, identifiers, trace, title)
        return lastRoute
    }
    function slide() {
        lastRoute = Dialogs.showSlideDialog(page, slideView, { label: "Workspaces" })
        lastRoute.finished.connect(result => page.finishedWith = result)
        return lastRoute
    }
    // A view that opens a dialog and goes away while the dialog is open, as a card may.
    Loader {
        id: opener
        sourceComponent: Item {
            function open() { return Dialogs.showConfirmationDialog(this, "Delete Take", "Delete this take?", route => {}) }
        }
    }
    function openFromOpener() { lastRoute = opener.item.open(); return lastRoute }
    function dropOpener() { opener.active = false; return true }
    function escapedName(template, name) { return ViewKit.withName(template, name) }
    function closeDialogOf(item, result) { return Dialogs.close(item, result) }

    Component {
        id: slideView
        Rectangle {
            objectName: "slideView"
            property string label
            width: 320
            height: 180
            radius: 8
            color: Theme.surface
            Text {
                anchors.centerIn: parent
                text: parent.label
                color: Theme.colorOnBackground
                font.pixelSize: Theme.titleMediumSize
            }
        }
    }
}
