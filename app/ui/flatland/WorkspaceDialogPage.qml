pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common
import Vorlane.Flatland

// The account's workspaces, own first, then those it is a member of; a tap selects and stays.
Column {
    id: page
    objectName: "workspaceDialogPage"
    readonly property WorkspaceDialogModel model: WorkspaceDialogModel {}
    width: 250
    padding: 8
    spacing: 2

    component SectionTitle: PlainText {
        leftPadding: 8
        topPadding: 8
        bottomPadding: 4
        color: Theme.blockHeaderTitle
        font.pixelSize: 12
    }

    SectionTitle { text: "YOUR WORKSPACES" }
    WorkspaceToggle {
        objectName: "defaultWorkspaceRow"
        width: page.width - 2 * page.padding
        label: "Default Workspace"
        selected: page.model.state.defaultSelected
        onTapped: page.model.selectDefault()
    }
    Repeater {
        model: page.model.state.ownRows
        WorkspaceToggle {
            id: ownRow
            required property workspaceDialogRow modelData
            required property int index
            objectName: "ownWorkspaceRow"
            width: page.width - 2 * page.padding
            label: ownRow.modelData.label
            selected: ownRow.modelData.selected
            onTapped: page.model.selectOwn(ownRow.index)
        }
    }
    SectionTitle {
        objectName: "memberWorkspacesTitle"
        visible: page.model.state.memberRows.length > 0
        text: "MEMBER WORKSPACES"
    }
    Repeater {
        model: page.model.state.memberRows
        WorkspaceToggle {
            id: memberRow
            required property workspaceDialogRow modelData
            required property int index
            objectName: "memberWorkspaceRow"
            width: page.width - 2 * page.padding
            label: memberRow.modelData.label
            selected: memberRow.modelData.selected
            onTapped: page.model.selectMember(memberRow.index)
        }
    }
    Item { width: 1; height: 16 }
}
