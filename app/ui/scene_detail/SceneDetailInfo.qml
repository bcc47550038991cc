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
    property real composableId: 0
    property real versionId: 0
    readonly property SceneDetailInfoModel model: SceneDetailInfoModel {
        composableId: root.composableId
        versionId: root.versionId
        context: root
    }
    implicitHeight: model.state.hasRecord ? Math.max(leftSide.implicitHeight, rightSide.implicitHeight) : 0

    Item {
        id: leftSide
        visible: root.model.state.hasRecord
        anchors.left: parent.left
        anchors.right: rightSide.left
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: root.model.state.left === SceneDetailInfoKinds.Progress ? progress.implicitHeight
                      : root.model.state.left === SceneDetailInfoKinds.Downloading ? downloading.implicitHeight
                      : downloadError.implicitHeight
        MapCVProgress {
            id: progress
            objectName: "versionProgress"
            visible: root.model.state.left === SceneDetailInfoKinds.Progress
            anchors.verticalCenter: parent.verticalCenter
            progress: root.model.state.progress
            versionInfo: Component {
                VersionUpdatedInfo {
                    objectName: "versionUpdatedInfo"
                    contentVersion: root.model.state.contentVersion
                    composableId: root.composableId
                    composableUid: root.model.state.composableUid
                    composableUpdatedAt: root.model.state.composableUpdatedAt
                    openInAddon: root.model.state.openInAddon
                    relativeTime: root.model.state.relativeTime
                    platformSuffix: root.model.state.platformSuffix
                }
            }
        }
        DownloadProgressText {
            id: downloading
            objectName: "downloadProgress"
            visible: root.model.state.left === SceneDetailInfoKinds.Downloading
            anchors.verticalCenter: parent.verticalCenter
            progress: root.model.state.downloadProgress
        }
        ErrorText {
            id: downloadError
            objectName: "downloadError"
            visible: root.model.state.left === SceneDetailInfoKinds.DownloadError
            anchors.verticalCenter: parent.verticalCenter
            title: "Download Error"
            message: root.model.state.downloadError
            hasMessage: true
        }
    }
    Row {
        id: rightSide
        visible: root.model.state.hasRecord
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        MultipleScenesWarning {
            visible: root.model.state.editingEnabled && root.model.state.multipleScenes
            anchors.verticalCenter: parent.verticalCenter
            details: root.model.state.multipleScenesText
        }
        SceneDetailHeaderButton {
            visible: root.model.state.editingEnabled
            anchors.verticalCenter: parent.verticalCenter
            model: root.model
        }
        OpenButton {
            visible: root.model.state.editingEnabled
            anchors.verticalCenter: parent.verticalCenter
            composableId: root.composableId
            composableUid: root.model.state.composableUid
            versionId: root.versionId
        }
        Row {
            objectName: "hubEditing"
            visible: !root.model.state.editingEnabled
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
