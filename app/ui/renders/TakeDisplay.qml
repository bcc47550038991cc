pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common
import Vorlane.Renders

// A render's or take's media in a box of its aspect ratio, in layers: the still over its
// thumbnail (or a plain placeholder), the video over its poster, and the overlay that waits for
// the player.
Item {
    id: root
    objectName: "takeDisplay"
    property string videoUrl: ""
    property string imageUrl: ""
    property string thumbnailUrl: ""
    property color backgroundColor: Theme.tertiaryFill
    property real aspectRatio: 1
    property string cacheKeySuffix: ""
    // {minScale, maxScale, pinchMinScale, pinchMaxScale}; null: the image is static.
    property var gestureConfig: null
    // The render's uid, recorded as the player's common key.
    property string videoKey: ""
    property bool showControls: false
    property bool removePlayerOnExit: false
    // Shown over the video until this render's player has initialised.
    property Component videoOverlay: null
    // Shown over the image while it loads.
    property Component imageLoadingIndicator: null

    readonly property string playerKey: "scene-detail"
    readonly property bool hasVideo: videoUrl.length > 0
    readonly property bool hasImage: imageUrl.length > 0
    // The shorter side is decoded at 256 logical pixels.
    readonly property int decodeWidth: RenderKit.decodeWidth(256, Screen.devicePixelRatio, root.aspectRatio)
    readonly property int decodeHeight: RenderKit.decodeHeight(256, Screen.devicePixelRatio, root.aspectRatio)
    readonly property ImagePlayerStateModel imageState: ImagePlayerStateModel { key: root.playerKey }
    readonly property ScenePlayerWatch player: ScenePlayerWatch { videoKey: root.videoKey }

    Placeholder {
        anchors.fill: parent
        visible: !root.hasImage || root.hasVideo
        color: root.backgroundColor
    }
    // Each layer is built only while it is shown, by a Repeater: Qt 6.4's Loader refuses a component of a Bound file.
    Repeater {
        model: root.hasImage && !root.hasVideo ? 1 : 0
        delegate: stillImage
    }
    Item {
        id: indicatorSlot
        property Item indicator: null
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: indicator ? indicator.width : 0
        height: indicator ? indicator.height : 0
        visible: root.imageState.state.loading
        Repeater {
            model: root.hasImage && !root.hasVideo && root.imageLoadingIndicator !== null ? 1 : 0
            delegate: root.imageLoadingIndicator
            onItemAdded: (index, item) => { indicatorSlot.indicator = item }
            onItemRemoved: (index, item) => { if (indicatorSlot.indicator === item) indicatorSlot.indicator = null }
        }
    }
    Repeater {
        model: root.hasVideo ? 1 : 0
        delegate: video
    }
    Item {
        objectName: "videoOverlay"
        anchors.fill: parent
        visible: !root.player.state.initialized
        Repeater {
            model: root.videoOverlay !== null ? 1 : 0
            delegate: root.videoOverlay
            onItemAdded: (index, item) => { item.anchors.fill = item.parent }
        }
    }

    Component {
        id: stillImage
        ImageDisplay {
            anchors.fill: parent
            fill: true
            decodeWidth: root.decodeWidth
            decodeHeight: root.decodeHeight
            backgroundColor: root.backgroundColor
            thumbnailUrl: root.thumbnailUrl
            imageUrl: root.imageUrl
            cacheKeySuffix: root.cacheKeySuffix
            playerStateKey: root.playerKey
            gestureConfig: root.gestureConfig
        }
    }
    Component {
        id: video
        VideoPlayer {
            anchors.fill: parent
            url: root.videoUrl
            aspectRatio: root.aspectRatio
            videoKey: root.videoKey
            showControls: root.showControls
            removePlayerOnExit: root.removePlayerOnExit
            poster: root.hasImage ? posterImage : posterPlaceholder
        }
    }
    Component {
        id: posterImage
        ImageDisplay {
            decodeWidth: root.decodeWidth
            decodeHeight: root.decodeHeight
            backgroundColor: root.backgroundColor
            thumbnailUrl: root.thumbnailUrl
            imageUrl: root.imageUrl
            cacheKeySuffix: root.cacheKeySuffix
            playerStateKey: root.playerKey
        }
    }
    Component {
        id: posterPlaceholder
        Placeholder { color: root.backgroundColor }
    }
}
