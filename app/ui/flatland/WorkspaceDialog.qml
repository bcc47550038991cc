import QtQuick
import Vorlane.Common
import Vorlane.Flatland

// The workspace dialog: its page at the top left, under the selector; a tap beside it closes it.
Item {
    id: dialog
    objectName: "workspaceDialog"
    width: Window.window ? Window.window.width : 800
    height: Window.window ? Window.window.height : 600

    MouseArea {
        anchors.fill: parent
        onClicked: Dialogs.close(dialog)
    }
    Rectangle {
        x: 12
        y: 64
        width: page.width
        height: page.implicitHeight
        radius: Theme.dialogRadius
        color: Theme.surface
        MouseArea { anchors.fill: parent }
        WorkspaceDialogPage { id: page }
    }
}
