pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common

// A cached network image with a placeholder: shown while loading, on failure (a tap there loads
// again) and fading out over the image once it arrives, unless the image was in memory already.
Item {
    id: root
    required property string imageUrl
    property Component placeholder
    property color backgroundColor: "transparent"
    property bool skipFadeWhenCached: false
    property int decodeWidth: 0
    property int decodeHeight: 0
    property string cacheKeySuffix
    property bool expand: false
    // Pinch, wheel and drag zoom and pan the image, from minZoom up to maxZoom times its size. A
    // pinch may push on to pinchMinZoom or pinchMaxZoom and springs back to the limit on release.
    property bool zoomable: false
    property real minZoom: 1
    property real maxZoom: 4
    property real pinchMinZoom: minZoom
    property real pinchMaxZoom: maxZoom
    readonly property real zoom: view.scale
    // The image player state that follows the load of this image ("" for none).
    property string playerStateKey: ""
    // Corner radius of the image itself (the placeholder draws its own shape).
    property real radius: 0
    // A frame drawn into the image itself, over it, along its corners.
    property real borderWidth: 0
    property color borderColor: "transparent"
    // Ready, and nothing under the image shows through it but at its rounded corners.
    readonly property bool opaque: view.opaque

    readonly property int status: view.status
    readonly property alias cacheKey: view.cacheKey
    // The placeholder's opacity over the image: 1 while loading or failed, 0 once faded out.
    readonly property real placeholderOpacity: cover.visible ? cover.opacity : 0
    // The image has been shown: sent after the frame that showed it, never once the view is gone.
    signal shown()

    property bool shownLoading: false

    anchors.fill: expand ? parent : undefined

    function reload() { view.reload() }

    clip: zoomable

    NetworkImageView {
        id: view
        objectName: "networkImage"
        width: root.width
        height: root.height
        transformOrigin: Item.Center
        source: root.imageUrl
        cacheKeySuffix: root.cacheKeySuffix
        decodeWidth: root.decodeWidth
        decodeHeight: root.decodeHeight
        radius: root.radius
        borderWidth: root.borderWidth
        borderColor: root.borderColor
        playerStateKey: root.playerStateKey
        visible: status === NetworkImageView.Ready
        // Each image starts afresh: one that follows another in a reused card fades in as its own.
        onSourceChanged: root.shownLoading = false
        onStatusChanged: root.follow()
        onShown: root.shown()
        Component.onCompleted: root.follow()
    }

    function follow() {
        switch (view.status) {
        case NetworkImageView.Loading:
            shownLoading = true
            fade.stop()
            cover.opacity = 1
            cover.visible = true
            break
        case NetworkImageView.Failed:
            fade.stop()
            cover.opacity = 1
            cover.visible = true
            break
        case NetworkImageView.Ready:
            if (view.fromMemory || (!shownLoading && skipFadeWhenCached)) {
                fade.stop()
                cover.visible = false
            } else {
                cover.opacity = 1
                cover.visible = true
                fade.restart()
            }
            break
        default:
            cover.opacity = 1
            cover.visible = true
        }
    }

    // Zooming in keeps the image covering its box: it never leaves a gap; smaller than its box it
    // stays centred.
    function clampPan() {
        const spareX = Math.max(0, (view.scale - 1) * root.width / 2)
        const spareY = Math.max(0, (view.scale - 1) * root.height / 2)
        view.x = Math.max(-spareX, Math.min(spareX, view.x))
        view.y = Math.max(-spareY, Math.min(spareY, view.y))
    }
    // A pinch's scale, inside the pinch's own limits.
    function pinchTo(scale) {
        springBack.stop()
        view.scale = Math.max(root.pinchMinZoom, Math.min(root.pinchMaxZoom, scale))
        root.clampPan()
    }
    // The pinch ended: back inside the zoom limits.
    function endPinch() {
        const target = Math.max(root.minZoom, Math.min(root.maxZoom, view.scale))
        if (target === view.scale) return
        springBack.to = target
        springBack.restart()
    }
    NumberAnimation {
        id: springBack
        target: view
        property: "scale"
        duration: 200
        easing.type: Easing.OutCubic
        onFinished: root.clampPan()
    }
    // The gestures are built only for a zoomable image: most images never zoom. Components of a
    // Bound file are built by Repeaters: Qt 6.4's Loader refuses them.
    Repeater {
        model: root.zoomable ? 1 : 0
        delegate: Item {
            anchors.fill: parent
            PinchHandler {
                enabled: root.zoomable
                target: null
                property real startScale: 1
                onActiveChanged: {
                    if (active) startScale = view.scale
                    else root.endPinch()
                }
                onActiveScaleChanged: root.pinchTo(startScale * activeScale)
            }
            WheelHandler {
                enabled: root.zoomable
                target: null
                onWheel: event => {
                    springBack.stop()
                    const factor = Math.pow(1.2, event.angleDelta.y / 120)
                    view.scale = Math.max(root.minZoom, Math.min(root.maxZoom, view.scale * factor))
                    root.clampPan()
                }
            }
            DragHandler {
                enabled: root.zoomable && view.scale > 1
                target: null
                property point start
                onActiveChanged: if (active) start = Qt.point(view.x, view.y)
                onTranslationChanged: {
                    view.x = start.x + translation.x
                    view.y = start.y + translation.y
                    root.clampPan()
                }
            }
        }
    }

    Item {
        id: cover
        objectName: "imagePlaceholder"
        anchors.fill: parent
        // The placeholder fills the cover, as a Loader would size it.
        Repeater {
            model: root.placeholder ? 1 : 0
            delegate: root.placeholder
            onItemAdded: (index, item) => { item.anchors.fill = cover }
        }
        DefaultPlaceholder {
            visible: !root.placeholder
            color: root.backgroundColor
        }
        TapHandler {
            enabled: view.status === NetworkImageView.Failed
            onTapped: view.reload()
        }
    }
    NumberAnimation {
        id: fade
        target: cover
        property: "opacity"
        from: 1
        to: 0
        duration: Theme.imageFadeMs
        onFinished: cover.visible = false
    }
}
