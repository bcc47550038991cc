import QtQuick
import Vorlane.Common
import Vorlane.AssetPages

// Replaces an asset's thumbnail: a picked or dropped PNG is uploaded and set at once.
Rectangle {
    id: page
    color: Theme.background
    radius: 12
    objectName: "thumbnailUpdatePage"
    property real versionId: 0
    onVersionIdChanged: model.versionId = versionId
    signal closeRequested()
    implicitWidth: 432
    implicitHeight: 504

    readonly property ThumbnailUpdatePageModel pageModel: ThumbnailUpdatePageModel {
        id: model
        onShakeRequested: shake.restart()
        onCloseRequested: page.closeRequested()
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 28
        spacing: 6
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Upload a new Thumbnail"
            color: Theme.colorOnBackground
            font.pixelSize: Theme.titleLargeSize
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Choose a new thumbnail for your asset."
            color: Theme.colorOnBackground
            opacity: 0.5
            font.pixelSize: Theme.bodyMediumSize
        }
        Item { width: 1; height: 10 }
        AssetDropZone {
            id: box
            objectName: "thumbnailDropBox"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 330; height: 330
            lineWidth: 2
            lineColor: Theme.outlineVariant
            accepting: model.state.acceptsDrop
            onClicked: if (model.state.acceptsClick) model.pick(page)
            onDropped: (urls) => model.drop(String(urls[0]))
            Text {
                textFormat: Text.PlainText
                id: placeholder
                objectName: "thumbnailPlaceholder"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
                visible: model.state.kind === ThumbnailUpdatePageKinds.Waiting
                text: "< Thumbnail >"
                font.pixelSize: 12
                color: box.dragEntered ? Theme.primary : Theme.colorOnSurfaceVariant
                transform: Translate { id: shakeMove }
                AssetShake { id: shake; target: shakeMove }
            }
            Rectangle {
                anchors.fill: parent
                visible: model.state.kind !== ThumbnailUpdatePageKinds.Waiting
                objectName: "thumbnailPreview"
                radius: 12
                color: model.state.backgroundHex !== "" ? model.state.backgroundHex : "transparent"
                VorlaneNetworkImage {
                    anchors.fill: parent
                    imageUrl: String(model.state.imageUrl)
                    radius: 12
                    placeholder: Component { Item {} }
                }
            }
        }
        Item { width: 1; height: 2 }
        Text {
            textFormat: Text.PlainText
            objectName: "thumbnailStatusText"
            width: 432 - 48
            height: 32
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: model.state.statusText
            font.pixelSize: Theme.bodySmallSize
            color: model.state.statusIsError ? Theme.error
                 : model.state.kind === ThumbnailUpdatePageKinds.Waiting ? Theme.colorOnSurfaceVariant : Theme.fadedOnBackground
        }
    }

    AssetPageExitButton {
        anchors { top: parent.top; right: parent.right; margins: 8 }
        onClicked: page.closeRequested()
    }
}
