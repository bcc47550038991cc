import QtQuick
import Vorlane.SceneDetail

// The version's action: its build and download steps, Cancel while downloading, or a retry of a
// failed download.
Item {
    id: root
    objectName: "sceneDetailHeaderButton"
    required property SceneDetailInfoModel model
    readonly property int kind: model.state.headerKind
    implicitWidth: kind === SceneDetailInfoKinds.Status ? status.implicitWidth
                 : kind === SceneDetailInfoKinds.Cancel ? cancel.implicitWidth : retry.implicitWidth
    implicitHeight: kind === SceneDetailInfoKinds.Status ? status.implicitHeight : 30

    MapStatus {
        id: status
        visible: root.kind === SceneDetailInfoKinds.Status
        action: root.model.state.action
        operate: root.model.operate
    }
    CancelButton {
        id: cancel
        visible: root.kind === SceneDetailInfoKinds.Cancel
        action: root.model.cancelDownload
    }
    HeaderButton {
        id: retry
        objectName: "retryDownload"
        visible: root.kind === SceneDetailInfoKinds.RetryDownload
        label: "Retry Download"
        action: root.model.retryDownload
    }
}
