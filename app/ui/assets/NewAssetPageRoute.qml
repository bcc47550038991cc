import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.AssetPages

// The new-asset page as a full-window route over the main window, opened with Dialogs.open. It
// pops with the page's result (true after a creation, false after "Cancel").
Popup {
    id: route
    objectName: "newAssetRoute"
    property var result
    property bool closing: false
    signal finished(var result)
    function pop(value) { return Dialogs.closeRoute(route, value) }

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    dim: false
    focus: true
    // A page, not a dialog: only its own buttons close it.
    closePolicy: Popup.NoAutoClose
    padding: 0
    margins: 0
    background: null
    contentItem: AssetUploadNewAssetDialogPage {
        onFinished: (created) => route.pop(created)
    }
    onAboutToHide: closing = true
}
