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
    property real renderId: 0
    // The render's scene when the caller knows it; 0 otherwise.
    property real composableId: 0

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
        readonly property int exportState: route.exportModel.state.exportState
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
                visible: page.exportState === ExportRenderKinds.Uninitialized
                         || page.exportState === ExportRenderKinds.FetchingArtifacts
                         || page.exportState === ExportRenderKinds.FetchFailed
                width: parent.width
                height: Math.max(80, messageRow.implicitHeight + 24)
                Row {
                    id: messageRow
                    anchors.centerIn: parent
                    spacing: 16
                    BusyIndicator {
                        visible: page.exportState === ExportRenderKinds.FetchingArtifacts
                        running: visible
                        width: 28
                        height: 28
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    TintedIcon {
                        visible: page.exportState === ExportRenderKinds.FetchFailed
                        path: Icons.errorOutline
                        size: 24
                        color: Theme.sceneErrorRed
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "exportMessage"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.exportState === ExportRenderKinds.FetchingArtifacts ? "Fetching Artifacts"
                            : page.exportState === ExportRenderKinds.FetchFailed ? "Artifact Fetch Error"
                            : "Failed to initialize"
                        textFormat: Text.PlainText
                        color: Theme.colorOnBackground
                        font.pixelSize: Theme.bodyMediumSize
                    }
                }
            }
            Column {
                objectName: "artifactColumn"
                visible: page.exportState === ExportRenderKinds.FetchDone
                width: parent.width
                // A render the service holds no exportable file for says so, not an empty box.
                Text {
                    objectName: "exportNothingMessage"
                    visible: route.exportModel.state.rows.length === 0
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
                    model: route.exportModel.state.rows
                    delegate: ExportCheckRow {
                        id: artifactRow
                        required property exportCheckItem modelData
                        objectName: "artifactRow_" + modelData.label
                        width: parent ? parent.width : 0
                        label: modelData.label
                        ticked: modelData.ticked
                        onToggled: route.exportModel.toggle(artifactRow.modelData.key)
                    }
                }
            }
            // Progress boxes: downloading, done, failed.
            Column {
                objectName: "exportProgressBox"
                visible: page.exportState === ExportRenderKinds.Downloading
                         || page.exportState === ExportRenderKinds.DownloadDone
                         || page.exportState === ExportRenderKinds.DownloadFailed
                width: parent.width
                topPadding: 12
                bottomPadding: 12
                spacing: 12
                Row {
                    spacing: 8
                    TintedIcon {
                        visible: page.exportState === ExportRenderKinds.DownloadFailed
                        path: Icons.errorOutline
                        size: 24
                        color: Theme.sceneErrorRed
                    }
                    Text {
                        objectName: "exportProgressText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.exportState === ExportRenderKinds.DownloadFailed ? "Failed to download render"
                            : page.exportState === ExportRenderKinds.DownloadDone ? "Done" : "Downloading..."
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
                    value: page.exportState === ExportRenderKinds.DownloadFailed ? 0 : route.exportModel.state.progress
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                DialogCancelButton {
                    objectName: "exportCancel"
                    callback: function() { route.exportModel.cancel(page) }
                    opacity: route.exportModel.state.cancelling ? 0.5 : 1
                    enabled: !route.exportModel.state.cancelling
                }
                DialogButton {
                    objectName: "exportButton"
                    label: "Export"
                    callback: function() { route.exportModel.exportFiles(page) }
                    opacity: route.exportModel.state.canExport ? 1 : 0.5
                    enabled: route.exportModel.state.canExport
                }
            }
        }
    }
}
