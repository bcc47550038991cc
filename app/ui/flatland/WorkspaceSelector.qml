import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorlane.Common
import Vorlane.Flatland

// The selected workspace's live name in a dark box; a tap opens the workspace dialog.
Button {
    id: selector
    objectName: "workspaceSelector"
    readonly property WorkspaceSelectorModel model: WorkspaceSelectorModel {}
    implicitHeight: 44
    background: Rectangle {
        radius: Theme.borderRadius
        color: Theme.workspaceSelectorBox
        border.color: Theme.workspaceSelectorBorder
        border.width: 1
    }
    contentItem: RowLayout {
        PlainText {
            objectName: "workspaceSelectorLabel"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            text: selector.model.state.label
            elide: Text.ElideRight
            color: Theme.workspaceSelectorText
            font.pixelSize: 15
            font.weight: Font.Medium
        }
        TintedIcon {
            path: Icons.unfold
            color: Theme.workspaceSelectorText
            size: 18
        }
    }
    onClicked: Dialogs.showSlideDialog(selector, workspaceDialog.component())
    ModuleType { id: workspaceDialog; module: "Vorlane.Flatland"; type: "WorkspaceDialog" }
}
