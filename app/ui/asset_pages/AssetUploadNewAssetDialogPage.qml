import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorlane.Common
import Vorlane.AssetPages

// The full-window page that creates a new asset. It ends with `finished`: `created` after a
// creation, not after "Cancel"; the opener pops it from its stack then.
Rectangle {
    id: page
    objectName: "newAssetPage"
    signal finished(bool created)
    color: Theme.background

    readonly property NewAssetPageModel pageModel: NewAssetPageModel {
        id: model
        onFinished: (created) => page.finished(created)
    }

    // Header
    Rectangle {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: Theme.cardBackground2
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: "New Asset"
            color: Theme.colorOnBackground
            font.pixelSize: Theme.titleLargeSize
        }
    }

    // Body: model, details, thumbnail.
    Item {
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: footer.top }

        Column {
            id: modelColumn
            objectName: "modelColumn"
            x: 24; y: 24
            width: 400
            spacing: 0
            Text {
                textFormat: Text.PlainText
                leftPadding: 5; bottomPadding: 5
                text: "Models"
                color: Theme.colorOnBackground
                font.pixelSize: Theme.bodyMediumSize
            }
            AssetDropZone {
                id: modelZone
                objectName: "modelDropZone"
                width: 400; height: 168
                accepting: model.state.srcState !== NewAssetPageKinds.SrcState.Uploading
                onClicked: model.pickModel(page)
                onDropped: (urls) => model.loadModel(String(urls[0]), page)
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    visible: model.state.srcState === NewAssetPageKinds.SrcState.Waiting
                    text: "< Asset >"
                    font.pixelSize: 12
                    color: modelZone.dragEntered ? Theme.primary : Theme.colorOnSurfaceVariant
                }
                Column {
                    anchors.centerIn: parent
                    visible: model.state.srcState !== NewAssetPageKinds.SrcState.Waiting
                    spacing: 14
                    AssetKindIcon { anchors.horizontalCenter: parent.horizontalCenter; icon: model.state.srcIcon }
                    PlainText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        objectName: "modelFileName"
                        text: model.state.srcFileName
                        color: Theme.colorOnBackground
                    }
                }
                ToolButton {
                    objectName: "modelDeleteButton"
                    visible: model.state.srcState !== NewAssetPageKinds.SrcState.Waiting
                    anchors { right: parent.right; bottom: parent.bottom; margins: 4 }
                    contentItem: TintedIcon { path: Icons.deleteIcon; size: 18; color: Theme.colorOnSurfaceVariant }
                    background: null
                    onClicked: model.deleteModel()
                }
            }
            // Upload status box
            Item { width: 1; height: model.state.srcState === NewAssetPageKinds.SrcState.Uploading ? 15
                                  : model.state.srcState === NewAssetPageKinds.SrcState.Complete ? 20 : 0
                   Behavior on height { NumberAnimation { duration: 200 } } }
            Rectangle {
                objectName: "uploadStatusBox"
                width: 400
                height: model.state.srcState === NewAssetPageKinds.SrcState.Uploading ? 68
                        : model.state.srcState === NewAssetPageKinds.SrcState.Complete ? 48 : 0
                opacity: height > 0 ? 1 : 0
                clip: true
                radius: 10
                color: "transparent"
                border.width: 1
                border.color: Theme.tertiary
                Behavior on height { NumberAnimation { duration: 200 } }
                Behavior on opacity { NumberAnimation { duration: 200 } }
                Column {
                    visible: model.state.srcState === NewAssetPageKinds.SrcState.Uploading
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 16 }
                    spacing: 10
                    Text { textFormat: Text.PlainText; text: "Uploading"; color: Theme.colorOnBackground; font.pixelSize: Theme.bodyMediumSize }
                    AnimatedProgressIndicator {
                        width: parent.width
                        value: model.state.srcProgress
                        trackColor: Theme.colorOnInverseSurface
                        barColor: Theme.primary
                    }
                }
                RowLayout {
                    visible: model.state.srcState === NewAssetPageKinds.SrcState.Complete
                    anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
                    Text { textFormat: Text.PlainText; text: "Upload Complete"; color: Theme.colorOnBackground; font.pixelSize: Theme.bodyMediumSize; Layout.fillWidth: true }
                    TintedIcon { path: Icons.checkCircle; color: Theme.primary; size: 20 }
                }
            }
            // Upload error box
            Item {
                width: 400
                height: model.state.srcError !== "" ? errorText.implicitHeight + 15 : 0
                clip: true
                Behavior on height { NumberAnimation { duration: 200 } }
                PlainText {
                    id: errorText
                    objectName: "uploadErrorText"
                    y: 15
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: model.state.srcError
                    color: Theme.error
                    font.pixelSize: Theme.bodyMediumSize
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "acceptedKinds"
                visible: model.state.srcState === NewAssetPageKinds.SrcState.Waiting
                width: 400
                topPadding: 4
                horizontalAlignment: Text.AlignHCenter
                text: ".glb .usdz .blend .blend.zip"
                font.pixelSize: 10
                color: Theme.colorOnSurfaceVariant
            }
        }

        Column {
            id: detailColumn
            anchors { left: modelColumn.right; right: thumbnailColumn.left; top: parent.top
                      leftMargin: 24; rightMargin: 24; topMargin: 24 }
            spacing: 5
            Text { textFormat: Text.PlainText; text: "Name"; color: Theme.colorOnBackground; font.pixelSize: Theme.bodyMediumSize }
            AssetPageTextField {
                objectName: "nameField"
                width: parent.width
                height: 40
                placeholderText: "Add a name"
                onTextChanged: model.updateName(text)
            }
            Item { width: 1; height: 13 }
            Text { textFormat: Text.PlainText; text: "Description"; color: Theme.colorOnBackground; font.pixelSize: Theme.bodyMediumSize }
            ScrollView {
                width: parent.width
                height: Math.min(descriptionField.implicitHeight, 3 * 20 + 24)
                AssetPageTextArea {
                    id: descriptionField
                    objectName: "descriptionField"
                    placeholderText: "Add a description"
                    onTextChanged: model.updateDescription(text)
                }
            }
        }

        Column {
            id: thumbnailColumn
            anchors { right: parent.right; top: parent.top; rightMargin: 40; topMargin: 24 }
            width: 329 - 80
            spacing: 5
            Text { textFormat: Text.PlainText; text: "Thumbnail"; color: Theme.colorOnBackground; font.pixelSize: Theme.bodyMediumSize }
            Rectangle {
                width: parent.width
                height: 39
                radius: Theme.borderRadius
                color: "transparent"
                border.width: 0.5
                border.color: Theme.tertiary
                RowLayout {
                    anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
                    Text { textFormat: Text.PlainText; text: "Add Thumbnail"; color: Theme.colorOnBackground; font.pixelSize: Theme.bodyMediumSize; Layout.fillWidth: true }
                    Switch {
                        objectName: "thumbnailSwitch"
                        checked: model.state.thumbnailEnabled
                        onToggled: model.setThumbnailEnabled(checked)
                    }
                }
            }
            Item { width: 1; height: 19; visible: model.state.thumbnailEnabled }
            Text {
                textFormat: Text.PlainText
                visible: model.state.thumbnailEnabled
                text: "Images"
                color: Theme.colorOnBackground
                font.pixelSize: Theme.bodyMediumSize
            }
            AssetDropZone {
                id: thumbZone
                objectName: "thumbnailDropZone"
                visible: model.state.thumbnailEnabled
                width: 120; height: 120
                accepting: model.state.thumbnailState !== NewAssetPageKinds.ThumbnailState.Loading
                           && model.state.thumbnailState !== NewAssetPageKinds.ThumbnailState.Uploading
                onClicked: model.pickThumbnail(page)
                onDropped: (urls) => model.chooseThumbnail(String(urls[0]), page)
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    visible: model.state.thumbnailState === NewAssetPageKinds.ThumbnailState.Waiting
                    text: "< Thumbnail >"
                    font.pixelSize: 12
                    color: thumbZone.dragEntered ? Theme.primary : Theme.colorOnSurfaceVariant
                }
                Rectangle {
                    anchors.fill: parent
                    visible: model.state.thumbnailState !== NewAssetPageKinds.ThumbnailState.Waiting
                             && model.state.thumbnailState !== NewAssetPageKinds.ThumbnailState.Loading
                    objectName: "thumbnailPreview"
                    radius: 12
                    color: model.state.backgroundHex !== "" ? model.state.backgroundHex : "transparent"
                    VorlaneNetworkImage {
                        anchors.fill: parent
                        imageUrl: String(model.state.thumbnailUrl)
                        radius: 12
                        placeholder: Component { Item {} }
                    }
                }
            }
            Item {
                visible: model.state.thumbnailEnabled
                width: 120; height: 40
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    visible: model.state.thumbnailState === NewAssetPageKinds.ThumbnailState.Waiting
                             || model.state.thumbnailState === NewAssetPageKinds.ThumbnailState.Loading
                             || model.state.thumbnailState === NewAssetPageKinds.ThumbnailState.Uploading
                    horizontalAlignment: Text.AlignHCenter
                    text: model.state.thumbnailState === NewAssetPageKinds.ThumbnailState.Waiting ? "512 x 512\n.png"
                        : model.state.thumbnailState === NewAssetPageKinds.ThumbnailState.Loading ? "Loading..." : "Uploading..."
                    font.pixelSize: 10
                    color: Theme.colorOnSurfaceVariant
                }
                ToolButton {
                    objectName: "thumbnailDeleteButton"
                    anchors.centerIn: parent
                    visible: model.state.thumbnailState === NewAssetPageKinds.ThumbnailState.FileLoaded
                             || model.state.thumbnailState === NewAssetPageKinds.ThumbnailState.UploadComplete
                    contentItem: TintedIcon { path: Icons.deleteIcon; size: 18; color: Theme.colorOnSurfaceVariant }
                    background: null
                    onClicked: model.deleteThumbnail()
                }
            }
        }
    }

    // Footer
    Rectangle {
        id: footer
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 56
        color: Theme.surface
        Row {
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 12
            AccentButton {
                objectName: "cancelButton"
                label: "Cancel"
                secondary: true
                callback: () => model.cancel()
            }
            AccentButton {
                id: createButton
                objectName: "createButton"
                label: "Create Asset"
                hideLabel: model.state.creating
                callback: model.state.createEnabled ? () => model.create(page) : null
                BusyIndicator {
                    objectName: "creatingSpinner"
                    anchors.centerIn: parent
                    width: 10; height: 10
                    visible: model.state.creating
                    running: visible
                }
            }
        }
    }
}
