pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common
import Vorlane.SceneDetail
import Vorlane.VersionReset

// The status panel of a scene page: where the shown version stands on the left, the scene's
// actions on the right.
Item {
    id: root
    objectName: "sceneDetailInfo"
    property int composableId: 0
    property real versionId: 0
    readonly property SceneDetailInfoModel model: SceneDetailInfoModel {
        composableId: root.composableId
        versionId: root.versionId
        context: root
    }
    implicitHeight: model.hasRecord ? Math.max(leftSide.implicitHeight, rightSide.implicitHeight) : 0

    Item {
        id: leftSide
        visible: root.model.hasRecord
        anchors.left: parent.left
        anchors.right: rightSide.left
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: root.model.left === SceneDetailInfoModel.Progress ? progress.implicitHeight
                      : root.model.left === SceneDetailInfoModel.Downloading ? downloading.implicitHeight
                      : downloadError.implicitHeight
        MapCVProgress {
            id: progress
            objectName: "versionProgress"
            visible: root.model.left === SceneDetailInfoModel.Progress
            anchors.verticalCenter: parent.verticalCenter
            progress: root.model.progress
            versionInfo: Component {
                VersionUpdatedInfo {
                    objectName: "versionUpdatedInfo"
                    contentVersion: root.model.contentVersion
                    composableId: root.composableId
                    composableUid: root.model.composableUid
                    composableUpdatedAt: root.model.composableUpdatedAt
                    openInAddon: root.model.openInAddon
                    relativeTime: root.model.relativeTime
                    platformSuffix: root.model.platformSuffix
                }
            }
        }
        DownloadProgressText {
            id: downloading
            objectName: "downloadProgress"
            visible: root.model.left === SceneDetailInfoModel.Downloading
            anchors.verticalCenter: parent.verticalCenter
            progress: root.model.downloadProgress
        }
        ErrorText {
            id: downloadError
            objectName: "downloadError"
            visible: root.model.left === SceneDetailInfoModel.DownloadError
            anchors.verticalCenter: parent.verticalCenter
            title: "Download Error"
            message: root.model.downloadError
            hasMessage: true
        }
    }
    Row {
        id: rightSide
        visible: root.model.hasRecord
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        MultipleScenesWarning {
            visible: root.model.editingEnabled && root.model.multipleScenes
            anchors.verticalCenter: parent.verticalCenter
            details: root.model.multipleScenesText
        }
        SceneDetailHeaderButton {
            visible: root.model.editingEnabled
            anchors.verticalCenter: parent.verticalCenter
            model: root.model
        }
        OpenButton {
            visible: root.model.editingEnabled
            anchors.verticalCenter: parent.verticalCenter
            composableId: root.composableId
            composableUid: root.model.composableUid
            versionId: root.versionId
        }
        Row {
            objectName: "hubEditing"
            visible: !root.model.editingEnabled
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            TintedIcon { anchors.verticalCenter: parent.verticalCenter; path: Icons.blocked; size: 16; color: Theme.sceneHubEditing }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: "HUB EDITING"
                color: Theme.sceneHubEditing
                font.pixelSize: 15
            }
        }
    }
}
