import QtQuick
import Vorlane.Common
import Vorlane.RecordMenus
import Vorlane.Renders

// A window to open the render and export dialogs over.
Rectangle {
    id: host
    color: Theme.background
    width: 720
    height: 600
    Component { id: renderDialog; RenderDialogDialog {} }
    Component { id: exportRenderDialog; ExportRenderDialog {} }
    Component { id: exportTakeDialog; ExportTakeDialog {} }
    function openRender(takeId, versionId) {
        return Dialogs.open(host, renderDialog, { takeId: takeId, versionId: versionId })
    }
    function openExportRender(renderId, composableId) {
        return Dialogs.open(host, exportRenderDialog, { renderId: renderId, composableId: composableId })
    }
    function openExportTake(title, takeId) {
        return Dialogs.open(host, exportTakeDialog, { title: title, takeId: takeId })
    }
}
