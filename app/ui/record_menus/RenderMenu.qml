import QtQuick
import Vorlane.Common
import Vorlane.RecordMenus

// The render's context menu, offered only while its holder is synced; the selection (a set of
// render uids) is frozen when it opens. `deleted` gets the uids the service deleted.
RecordMenu {
    id: renderMenu
    objectName: "renderMenu"
    // Ids are whole numbers beyond int's range: held as JavaScript numbers.
    property real renderId: 0
    property var selection: []
    signal deleted(var uids)

    menuModel: RenderMenuModel {
        id: renderModel
        renderId: renderMenu.renderId
        selection: renderMenu.selection
        onCopyRequested: (action, text, kind) => {
            if (action === MenuActions.CopyUid) Dialogs.showCopyUidDialog(renderMenu.context, text, kind)
            else Dialogs.showCopyErrorDetailsDialog(renderMenu.context, text, kind)
        }
        onDeleteConfirmationRequested: (title, body) => {
            Dialogs.open(renderMenu.context, confirmationComponent,
                         { title: title, message: body, confirmAction: route => renderModel.confirmDelete(route) })
        }
        onExportRequested: () => {
            Dialogs.open(renderMenu.context, exportRenderComponent, { renderId: renderModel.renderId })
        }
        onDeleted: uids => renderMenu.deleted(uids)
    }

    Component {
        id: exportRenderComponent
        ExportRenderDialog {}
    }

    Component {
        id: confirmationComponent
        ConfirmationDialog { messageAlignment: Text.AlignHCenter }
    }
}
