import QtQuick
import Vorlane.SceneDetail

// The version's action: its build and download steps, Cancel while downloading, or a retry of a
// failed download.
Item {
    id: root
    objectName: "sceneDetailHeaderButton"
    required property SceneDetailInfoModel model
    readonly property int kind: model.headerKind
    implicitWidth: kind === SceneDetailInfoModel.Status ? status.implicitWidth
                 : kind === SceneDetailInfoModel.Cancel ? cancel.implicitWidth : retry.implicitWidth
    implicitHeight: kind === SceneDetailInfoModel.Status ? status.implicitHeight : 30

    MapStatus {
        id: status
        visible: root.kind === SceneDetailInfoModel.Status
        action: root.model.action
        operate: root.model.operate
    }
    CancelButton {
        id: cancel
        visible: root.kind === SceneDetailInfoModel.Cancel
        action: root.model.cancelDownload
    }
    HeaderButton {
        id: retry
        objectName: "retryDownload"
        visible: root.kind === SceneDetailInfoModel.RetryDownload
        label: "Retry Download"
        action: root.model.retryDownload
    }
}
