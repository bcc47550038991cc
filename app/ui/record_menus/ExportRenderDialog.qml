pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.RecordMenus

// "Export Render": the render's files as the service lists them, ticked by kind and downloaded
// into a folder the user picks; closes itself once the download is done.
ModalRoute {
    id: route
    objectName: "exportRenderDialog"
    property int renderId: 0
    // The render's scene when the caller knows it; 0 otherwise.
    property int composableId: 0

    readonly property ExportRenderModel exportModel: ExportRenderModel {
        renderId: route.renderId
        composableId: route.composableId
        onCloseRequested: route.pop()
    }

    background: Rectangle { color: Theme.surface; radius: Theme.dialogRadius }
    contentItem: shownContent
    // Built at once, ids and all, and handed to the deferred contentItem.
    readonly property Item shownContent: Item {
        id: page
        objectName: "exportRenderPage"
        readonly property ExportRenderModel model: route.exportModel
        readonly property int exportState: route.exportModel.exportState
        implicitWidth: 400
        implicitHeight: column.implicitHeight + 48

        Column {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Export Render"
                textFormat: Text.PlainText
                color: Theme.colorOnBackground
                font.pixelSize: Theme.titleLargeSize
                font.weight: Font.DemiBold
            }
            // Message boxes: uninitialized, fetching, fetch failed.
            Item {
                objectName: "exportMessageBox"
                visible: page.exportState === ExportRenderModel.Uninitialized
                         || page.exportState === ExportRenderModel.FetchingArtifacts
                         || page.exportState === ExportRenderModel.FetchFailed
                width: parent.width
                height: Math.max(80, messageRow.implicitHeight + 24)
                Row {
                    id: messageRow
                    anchors.centerIn: parent
                    spacing: 16
                    BusyIndicator {
                        visible: page.exportState === ExportRenderModel.FetchingArtifacts
                        running: visible
                        width: 28
                        height: 28
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    TintedIcon {
                        visible: page.exportState === ExportRenderModel.FetchFailed
                        path: Icons.errorOutline
                        size: 24
                        color: Theme.sceneErrorRed
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "exportMessage"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.exportState === ExportRenderModel.FetchingArtifacts ? "Fetching Artifacts"
                            : page.exportState === ExportRenderModel.FetchFailed ? "Artifact Fetch Error"
                            : "Failed to initialize"
                        textFormat: Text.PlainText
                        color: Theme.colorOnBackground
                        font.pixelSize: Theme.bodyMediumSize
                    }
                }
            }
            Column {
                objectName: "artifactColumn"
                visible: page.exportState === ExportRenderModel.FetchDone
                width: parent.width
                // A render the service holds no exportable file for says so, not an empty box.
                Text {
                    objectName: "exportNothingMessage"
                    visible: route.exportModel.rows.length === 0
                    width: parent.width
                    topPadding: 12
                    bottomPadding: 12
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "This render has no files to export."
                    textFormat: Text.PlainText
                    color: Theme.colorOnBackground
                    font.pixelSize: Theme.bodyMediumSize
                }
                Repeater {
                    model: route.exportModel.rows
                    delegate: ExportCheckRow {
                        id: artifactRow
                        required property var modelData
                        objectName: "artifactRow_" + modelData.label
                        width: parent ? parent.width : 0
                        label: modelData.label
                        ticked: modelData.ticked
                        onToggled: route.exportModel.toggle(artifactRow.modelData.index)
                    }
                }
            }
            // Progress boxes: downloading, done, failed.
            Column {
                objectName: "exportProgressBox"
                visible: page.exportState === ExportRenderModel.Downloading
                         || page.exportState === ExportRenderModel.DownloadDone
                         || page.exportState === ExportRenderModel.DownloadFailed
                width: parent.width
                topPadding: 12
                bottomPadding: 12
                spacing: 12
                Row {
                    spacing: 8
                    TintedIcon {
                        visible: page.exportState === ExportRenderModel.DownloadFailed
                        path: Icons.errorOutline
                        size: 24
                        color: Theme.sceneErrorRed
                    }
                    Text {
                        objectName: "exportProgressText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.exportState === ExportRenderModel.DownloadFailed ? "Failed to download render"
                            : page.exportState === ExportRenderModel.DownloadDone ? "Done" : "Downloading..."
                        textFormat: Text.PlainText
                        color: Theme.colorOnBackground
                        font.pixelSize: Theme.bodyMediumSize
                    }
                }
                AnimatedProgressIndicator {
                    objectName: "exportProgressBar"
                    width: parent.width
                    barHeight: 8
                    cornerRadius: 8
                    value: page.exportState === ExportRenderModel.DownloadFailed ? 0 : route.exportModel.progress
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                DialogCancelButton {
                    objectName: "exportCancel"
                    callback: function() { route.exportModel.cancel(page) }
                    opacity: route.exportModel.cancelling ? 0.5 : 1
                    enabled: !route.exportModel.cancelling
                }
                DialogButton {
                    objectName: "exportButton"
                    label: "Export"
                    callback: function() { route.exportModel.exportFiles(page) }
                    opacity: route.exportModel.canExport ? 1 : 0.5
                    enabled: route.exportModel.canExport
                }
            }
        }
    }
}
