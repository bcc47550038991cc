import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorlane.Common
import Vorlane.AssetPages

// Gives an asset a new 3D model: the picked or dropped file is uploaded, then a new version is
// made from it.
Rectangle {
    id: page
    color: Theme.background
    radius: 12
    objectName: "sourceUpdatePage"
    property real composableId: 0
    onComposableIdChanged: model.composableId = composableId
    property real versionId: 0
    onVersionIdChanged: model.versionId = versionId
    signal closeRequested()
    implicitWidth: 362
    implicitHeight: 398

    readonly property SourceUpdatePageModel pageModel: SourceUpdatePageModel {
        id: model
        onShakeRequested: shake.restart()
        onCloseRequested: page.closeRequested()
    }

    readonly property int st: model.state.kind
    readonly property bool waiting: st === SourceUpdatePageKinds.WaitingForSrcFile
    readonly property bool showsFile: !waiting && st !== SourceUpdatePageKinds.Uninitialized

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 28
        spacing: 6
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Upload a 3D model"
            color: Theme.colorOnBackground
            font.pixelSize: Theme.titleLargeSize
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Upload a 3D model to update your asset."
            color: Theme.fadedOnBackground
            font.pixelSize: Theme.bodyMediumSize
        }
        Item { width: 1; height: 10 }
        AssetDropZone {
            id: box
            objectName: "sourceDropBox"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 330
            height: page.waiting ? 208 : 124
            Behavior on height { NumberAnimation { duration: 200 } }
            lineWidth: 2
            lineColor: Theme.outlineVariant
            accepting: page.waiting
            onClicked: model.pick(page)
            onDropped: (urls) => model.drop(String(urls[0]))
            Column {
                anchors.centerIn: parent
                visible: page.waiting
                spacing: 14
                Rectangle {
                    id: dropIcon
                    objectName: "sourceDropIcon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 48; height: 48; radius: 10
                    color: "transparent"
                    border.width: 3
                    border.color: box.dragEntered ? Theme.primary : Theme.colorOnSurfaceVariant
                    transform: Translate { id: shakeMove }
                    AssetShake { id: shake; target: shakeMove }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "[ Drop Zone ]"
                    color: Theme.colorOnSurfaceVariant
                    font.pixelSize: Theme.titleLargeSize
                }
            }
            Column {
                anchors.centerIn: parent
                visible: page.showsFile
                spacing: 14
                AssetKindIcon { anchors.horizontalCenter: parent.horizontalCenter; icon: model.state.fileIcon }
                PlainText {
                    objectName: "sourceFileName"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: model.state.fileName
                    color: Theme.colorOnBackground
                }
            }
        }
        Item { width: 1; height: 10 }
        Rectangle {
            objectName: "sourceStatusBox"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 330
            height: st === SourceUpdatePageKinds.Uploading || st === SourceUpdatePageKinds.SrcUploadComplete || st === SourceUpdatePageKinds.Updating ? 68
                  : (st === SourceUpdatePageKinds.SrcFileLoaded && model.state.hasError) || st === SourceUpdatePageKinds.Updated
                    || st === SourceUpdatePageKinds.UpdateFailed ? 48 : 0
            readonly property int st: page.st
            opacity: height > 0 ? 1 : 0
            clip: true
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: Theme.outlineVariant
            Behavior on height { NumberAnimation { duration: 200 } }
            Behavior on opacity { NumberAnimation { duration: 200 } }
            Column {
                visible: page.st === SourceUpdatePageKinds.Uploading || page.st === SourceUpdatePageKinds.SrcUploadComplete
                         || page.st === SourceUpdatePageKinds.Updating
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 16 }
                spacing: 10
                Text {
                    textFormat: Text.PlainText
                    text: page.st === SourceUpdatePageKinds.Uploading ? "Uploading"
                        : page.st === SourceUpdatePageKinds.Updating ? "Updating" : "Upload Complete"
                    color: Theme.colorOnBackground
                    font.pixelSize: Theme.bodyMediumSize
                }
                AnimatedProgressIndicator {
                    width: parent.width
                    visible: page.st !== SourceUpdatePageKinds.Updating
                    value: model.state.progress
                    trackColor: Theme.colorOnInverseSurface
                    barColor: Theme.primary
                }
                ProgressBar {
                    width: parent.width
                    height: 4
                    visible: page.st === SourceUpdatePageKinds.Updating
                    indeterminate: true
                }
            }
            RowLayout {
                visible: page.st === SourceUpdatePageKinds.SrcFileLoaded || page.st === SourceUpdatePageKinds.Updated
                         || page.st === SourceUpdatePageKinds.UpdateFailed
                anchors { fill: parent; leftMargin: 16; rightMargin: 8 }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: page.st === SourceUpdatePageKinds.Updated ? "Update Complete"
                        : page.st === SourceUpdatePageKinds.UpdateFailed ? "Update Error" : "Upload Error"
                    color: Theme.colorOnBackground
                    font.pixelSize: Theme.bodyMediumSize
                }
                TintedIcon {
                    visible: page.st !== SourceUpdatePageKinds.UpdateFailed
                    path: page.st === SourceUpdatePageKinds.Updated ? Icons.checkCircle : Icons.errorOutline
                    color: page.st === SourceUpdatePageKinds.Updated ? Theme.primary : Theme.error
                    size: 20
                }
                Button {
                    id: retryButton
                    objectName: "retryButton"
                    visible: page.st === SourceUpdatePageKinds.UpdateFailed
                    text: "Retry"
                    flat: true
                    onClicked: model.retry()
                    // The style's label is dark; on this box it must read as an action.
                    contentItem: PlainText {
                        text: retryButton.text
                        color: Theme.primary
                        font.pixelSize: Theme.bodyMediumSize
                        font.weight: Font.Medium
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
        Item { width: 1; height: 10 }
        Item {
            width: 362 - 48
            height: 32
            anchors.horizontalCenter: parent.horizontalCenter
            Text {
                objectName: "sourceInvitation"
                visible: page.waiting
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                text: "Drag &amp; Drop a .blend, .zip (blend) .usdz or .glb &nbsp;asset or <a href=\"browse\"> browse </a>to upload."
                linkColor: Theme.primary
                color: Theme.colorOnSurfaceVariant
                font.pixelSize: Theme.bodySmallSize
                onLinkActivated: model.pick(page)
                HoverHandler { cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
            }
            PlainText {
                objectName: "sourceStatusText"
                visible: !page.waiting
                width: page.st === SourceUpdatePageKinds.Uploading ? 300 : parent.width
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: model.state.statusText
                font.pixelSize: Theme.bodySmallSize
                color: model.state.statusIsError ? Theme.error : Theme.fadedOnBackground
            }
        }
    }

    AssetPageExitButton {
        anchors { top: parent.top; right: parent.right; margins: 8 }
        onClicked: page.closeRequested()
    }
}
