import QtQuick
import Vorlane.Common

// A still over its thumbnail: the thumbnail (or, without one, the background colour) while the
// full image loads, the full image over it once it has; with zoom settings the full image zooms
// and pans.
Item {
    id: root
    objectName: "imageDisplay"
    property int decodeWidth: 0
    property int decodeHeight: 0
    property color backgroundColor: Theme.tertiaryFill
    property bool fill: false
    property string thumbnailUrl: ""
    property string imageUrl: ""
    property string cacheKeySuffix: ""
    // The image player state that the full image moves ("" for none).
    property string playerStateKey: ""
    // {minScale, maxScale, pinchMinScale, pinchMaxScale}, or null for a static image.
    property var gestureConfig: null
    readonly property real zoom: full.zoom
    anchors.fill: fill ? parent : undefined

    Rectangle { anchors.fill: parent; color: root.backgroundColor }
    VorlaneNetworkImage {
        objectName: "imageDisplayThumbnail"
        anchors.fill: parent
        visible: root.thumbnailUrl.length > 0
        imageUrl: root.thumbnailUrl
        cacheKeySuffix: root.cacheKeySuffix
        decodeWidth: root.decodeWidth
        decodeHeight: root.decodeHeight
        backgroundColor: Theme.imageDisplayBackground
    }
    VorlaneNetworkImage {
        id: full
        objectName: "imageDisplayFull"
        anchors.fill: parent
        visible: root.imageUrl.length > 0
        imageUrl: root.imageUrl
        cacheKeySuffix: root.cacheKeySuffix
        decodeWidth: root.decodeWidth
        decodeHeight: root.decodeHeight
        playerStateKey: root.playerStateKey
        // The thumbnail shows through until the full image is there.
        placeholder: Component { Item {} }
        zoomable: root.gestureConfig !== null
        minZoom: root.gestureConfig ? root.gestureConfig.minScale : 1
        maxZoom: root.gestureConfig ? root.gestureConfig.maxScale : 1
        pinchMinZoom: root.gestureConfig ? root.gestureConfig.pinchMinScale : full.minZoom
        pinchMaxZoom: root.gestureConfig ? root.gestureConfig.pinchMaxScale : full.maxZoom
    }
}
