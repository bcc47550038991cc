import QtQuick
import Vorlane.Common

// Holds the place of the take export dialog until it is built.
ModalRoute {
    id: route
    objectName: "exportTakeDialog"
    property string title
    property int takeId: 0
    background: Rectangle { color: Theme.surface; radius: Theme.dialogRadius }
    contentItem: Text {
        objectName: "exportTakeDialogPage"
        padding: 24
        text: route.title.length > 0 ? route.title : "Export"
        textFormat: Text.PlainText
        color: Theme.colorOnBackground
        font.pixelSize: Theme.titleMediumSize
    }
}
