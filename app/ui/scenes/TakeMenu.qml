import QtQuick
import Vorlane.Common
import Vorlane.Scenes

// The take's context menu, for the selection (a set of take uids) frozen when it opens. Without
// a selection the take alone is the selection. `deleted` gets the uids the service deleted.
RecordMenu {
    id: takeMenu
    objectName: "takeMenu"
    property alias takeId: takeModel.takeId
    property alias takeUid: takeModel.takeUid
    property alias sequenceNumber: takeModel.sequenceNumber
    property var selection: []
    signal deleted(var uids)

    menuModel: TakeMenuModel {
        id: takeModel
        selection: takeMenu.selection
        onCopyRequested: (what, text, kind) => {
            if (what === "uid") Dialogs.showCopyUidDialog(takeMenu.context, text, kind)
            else Dialogs.showCopyErrorDetailsDialog(takeMenu.context, text, kind)
        }
        onDeleteConfirmationRequested: (title, body) => {
            Dialogs.open(takeMenu.context, confirmationComponent,
                         { title: title, message: body, confirmAction: route => takeModel.confirmDelete(route) })
        }
        onRenameRequested: (title, prompt, hint) => {
            Dialogs.showRenameDialog(takeMenu.context, title, prompt, hint, text => takeModel.rename(text, takeMenu.context))
        }
        onExportRequested: title => {
            Dialogs.open(takeMenu.context, exportTakeComponent, { title: title, takeId: takeModel.takeId })
        }
        onDeleted: uids => takeMenu.deleted(uids)
    }

    Component {
        id: exportTakeComponent
        ExportTakeDialogStandIn {}
    }

    Component {
        id: confirmationComponent
        ConfirmationDialog { messageAlignment: Text.AlignHCenter }
    }
}
