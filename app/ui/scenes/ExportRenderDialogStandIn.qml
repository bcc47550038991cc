import QtQuick
import Vorlane.Common

// Holds the place of the render export dialog until it is built.
ModalRoute {
    objectName: "exportRenderDialog"
    property int renderId: 0
    background: Rectangle { color: Theme.surface; radius: Theme.dialogRadius }
    contentItem: Text {
        objectName: "exportRenderDialogPage"
        padding: 24
        text: "Export Render"
        textFormat: Text.PlainText
        color: Theme.colorOnBackground
        font.pixelSize: Theme.titleMediumSize
    }
}
