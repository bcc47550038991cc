import QtQuick
import Vorlane.Common
import Vorlane.RecordMenus

// The take's context menu, for the selection (a set of take uids) frozen when it opens. Without
// a selection the take alone is the selection. `deleted` gets the uids the service deleted.
RecordMenu {
    id: takeMenu
    objectName: "takeMenu"
    // Ids are whole numbers beyond int's range: held as JavaScript numbers.
    property real takeId: 0
    property string takeUid
    property double sequenceNumber: 0
    property var selection: []
    signal deleted(var uids)

    menuModel: TakeMenuModel {
        id: takeModel
        takeId: takeMenu.takeId
        takeUid: takeMenu.takeUid
        sequenceNumber: takeMenu.sequenceNumber
        selection: takeMenu.selection
        onCopyRequested: (action, text, kind) => {
            if (action === MenuActions.CopyUid) Dialogs.showCopyUidDialog(takeMenu.context, text, kind)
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
        ExportTakeDialog {}
    }

    Component {
        id: confirmationComponent
        ConfirmationDialog { messageAlignment: Text.AlignHCenter }
    }
}
