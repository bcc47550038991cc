import QtQuick
import Vorlane.SceneDetail

// The version's action: its build and download steps, Cancel while downloading, or a retry of a
// failed download.
Item {
    id: root
    objectName: "sceneDetailHeaderButton"
    required property SceneDetailInfoModel model
    readonly property string kind: model.headerKind
    implicitWidth: kind === "status" ? status.implicitWidth : kind === "cancel" ? cancel.implicitWidth : retry.implicitWidth
    implicitHeight: kind === "status" ? status.implicitHeight : 30

    MapStatus {
        id: status
        visible: root.kind === "status"
        action: root.model.action
        operate: root.model.operate
    }
    CancelButton {
        id: cancel
        visible: root.kind === "cancel"
        action: root.model.cancelDownload
    }
    HeaderButton {
        id: retry
        objectName: "retryDownload"
        visible: root.kind === "retryDownload"
        label: "Retry Download"
        action: root.model.retryDownload
    }
}
