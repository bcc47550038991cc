pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.VersionReset

// "Set Current Version": the scene's versions, with the local scene folder backed up before the
// chosen one is made current.
ModalRoute {
    id: route
    objectName: "resetVersionDialog"
    property real composableId: 0
    property string composableUid
    property date updatedAt

    readonly property ResetVersionModel resetModel: ResetVersionModel {
        composableId: route.composableId
        composableUid: route.composableUid
        updatedAt: route.updatedAt
        onCloseRequested: route.pop()
    }

    background: Rectangle { color: Theme.surface; radius: Theme.dialogRadius }
    contentItem: shownContent
    // Built at once, ids and all, and handed to the deferred contentItem.
    readonly property Item shownContent: Item {
        id: page
        objectName: "resetVersionPage"
        readonly property ResetVersionModel model: route.resetModel
        implicitWidth: 380
        implicitHeight: column.implicitHeight + 48

        Column {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16
            Text {
                text: "Set Current Version"
                textFormat: Text.PlainText
                color: Theme.colorOnBackground
                font.pixelSize: Theme.titleLargeSize
                font.weight: Font.DemiBold
            }
            BusyIndicator {
                objectName: "resetLoading"
                visible: !route.resetModel.state.synced || route.resetModel.state.versionsStatus === ResetVersionKinds.Pending
                running: visible
                anchors.horizontalCenter: parent.horizontalCenter
                width: 32
                height: 32
            }
            Text {
                objectName: "versionsError"
                visible: route.resetModel.state.synced && route.resetModel.state.versionsStatus === ResetVersionKinds.Failed
                width: parent.width
                wrapMode: Text.Wrap
                text: route.resetModel.state.versionsError
                textFormat: Text.PlainText
                color: Theme.colorOnSurface
            }
            ListView {
                id: list
                objectName: "versionList"
                visible: route.resetModel.state.synced && route.resetModel.state.versionsStatus === ResetVersionKinds.Ready
                width: parent.width
                height: Math.min(255, contentHeight)
                clip: true
                spacing: 2
                model: route.resetModel.state.versions
                delegate: Rectangle {
                    id: row
                    required property resetVersionRow modelData
                    objectName: "versionRow"
                    width: ListView.view.width
                    height: 40
                    radius: 8
                    color: modelData.chosen ? Theme.blockRowSelected : Theme.surfaceVariant
                    MouseArea { anchors.fill: parent; onClicked: route.resetModel.tapVersion(row.modelData.id) }
                    Row {
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        InfoChip { anchors.verticalCenter: parent.verticalCenter; text: "V" + row.modelData.contentVersion }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.created
                            textFormat: Text.PlainText
                            color: Theme.colorOnSurface
                            font.pixelSize: 13
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        TintedIcon {
                            objectName: "failedVersionMark"
                            visible: row.modelData.failed
                            path: Icons.errorOutline
                            size: 18
                            color: Theme.sceneErrorRed
                        }
                        Text {
                            objectName: "currentVersionMark"
                            visible: row.modelData.current && !row.modelData.failed
                            text: "Current Version"
                            textFormat: Text.PlainText
                            color: Theme.withAlpha(Theme.colorOnBackground, 0.5)
                            font.pixelSize: 12
                        }
                        TintedIcon {
                            objectName: "chosenVersionMark"
                            visible: row.modelData.chosen
                            path: "M9 16.17L4.83 12l-1.42 1.41L9 19 21 7l-1.41-1.41z"
                            size: 18
                            color: Theme.primary
                        }
                    }
                }
            }
            Row {
                objectName: "backupNotice"
                visible: list.visible && route.resetModel.state.sceneFolder.length > 0
                width: parent.width
                spacing: 4
                TintedIcon {
                    path: "M1 21h22L12 2 1 21zm12-3h-2v-2h2v2zm0-4h-2v-4h2v4z"
                    size: 16
                    color: Theme.error
                }
                Text {
                    objectName: "backupNoticeText"
                    width: parent.width - 20
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    text: " Existing Scene Data Detected. Backup will be saved to " + route.resetModel.state.backupsFolder
                    textFormat: Text.PlainText
                    color: Theme.withAlpha(Theme.colorOnBackground, 0.6)
                    font.pixelSize: 12
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                DialogCancelButton { objectName: "resetCancel"; callback: function() { route.pop() } }
                DialogButton {
                    objectName: "setVersionButton"
                    label: "Set Version"
                    callback: function() { route.resetModel.setVersion(page) }
                    opacity: route.resetModel.state.canSetVersion ? 1 : 0.5
                    enabled: route.resetModel.state.canSetVersion
                }
            }
        }
    }
}
