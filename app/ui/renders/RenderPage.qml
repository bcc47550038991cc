pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Renders

// The media of the render page, centred as large as the page allows in the render's own aspect
// ratio: the thumbnail while the render loads, then its stream or its still with zoom and pan;
// the holder's message when it cannot be loaded.
Item {
    id: root
    objectName: "renderPage"
    // {id, uid, updatedAt, thumbnailUrl, aspectRatio, renderTypeKey}
    property var peek
    readonly property RenderDetailModel model: RenderDetailModel { peek: root.peek }
    readonly property real ratio: root.peek && root.peek.aspectRatio > 0 ? root.peek.aspectRatio : 1
    readonly property string thumbnailUrl: root.peek && root.peek.thumbnailUrl ? root.peek.thumbnailUrl : ""
    readonly property string playerKey: "scene-detail"
    // The still's zoom: 1 to 3 times, a pinch may push on to 0.7 and 3.5 and springs back.
    readonly property var zoomSettings: ({ minScale: 1, maxScale: 3, pinchMinScale: 0.7, pinchMaxScale: 3.5 })

    Item {
        id: box
        objectName: "renderMediaBox"
        // The tag of the page's shared media; no other view carries it.
        readonly property string heroTag: root.model.state.uid + "-" + root.playerKey
        anchors.centerIn: parent
        width: Math.min(root.width, root.height * root.ratio)
        height: root.ratio > 0 ? width / root.ratio : 0
        ComponentSlot {
            anchors.fill: parent
            sourceComponent: root.model.state.body === RenderDetailKinds.Synced ? synced
                           : root.model.state.body === RenderDetailKinds.Loading ? loading : null
        }
    }
    PlainText {
        objectName: "renderPageError"
        visible: root.model.state.body === RenderDetailKinds.Error
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 48)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.model.state.errorMessage
        color: Theme.colorOnBackground
        font.pixelSize: Theme.bodyMediumSize
    }

    Component {
        id: synced
        TakeDisplay {
            anchors.fill: parent
            objectName: "renderTakeDisplay"
            videoUrl: root.model.state.videoUrl
            // A still without its full image keeps the thumbnail.
            imageUrl: root.model.isVideo ? "" : root.model.state.imageUrl.length > 0 ? root.model.state.imageUrl : root.thumbnailUrl
            thumbnailUrl: root.thumbnailUrl
            backgroundColor: Theme.tertiaryFill
            aspectRatio: root.ratio
            cacheKeySuffix: "render_square"
            gestureConfig: root.zoomSettings
            videoKey: root.model.state.uid
            showControls: true
            removePlayerOnExit: true
            videoOverlay: root.model.isVideo ? spinner : null
            imageLoadingIndicator: badge
        }
    }
    Component {
        id: loading
        TakeDisplay {
            anchors.fill: parent
            objectName: "renderLoadingDisplay"
            imageUrl: root.thumbnailUrl
            thumbnailUrl: root.thumbnailUrl
            backgroundColor: Theme.renderLoadingBackground
            aspectRatio: root.ratio
            cacheKeySuffix: "render_square"
            videoKey: root.model.state.uid
            showControls: false
            removePlayerOnExit: false
            videoOverlay: root.model.isVideo ? spinner : null
        }
    }
    Component {
        id: spinner
        Item {
            BusyIndicator {
                objectName: "renderVideoSpinner"
                anchors.centerIn: parent
                width: 66
                height: 66
                padding: 8
                running: parent.visible
                palette.dark: Theme.spinnerColor
            }
        }
    }
    Component {
        id: badge
        ImageLoading {}
    }
}
