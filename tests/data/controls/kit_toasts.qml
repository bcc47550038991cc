import QtQuick
import Vorlane.Common

// A page to raise toasts over.
Rectangle {
    id: page
    width: 900
    height: 600
    color: Theme.background
    Text {
        x: 24; y: 24
        text: "Assets"
        color: Theme.colorOnBackground
        font.pixelSize: Theme.titleLargeSize
    }
    function confirmation() {
        return Dialogs.showConfirmationDialog(page, "Delete Asset", "Delete this asset?", route => {})
    }
}
