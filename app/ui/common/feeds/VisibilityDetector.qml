import QtQuick

// Reports the fraction of itself that lies inside `viewport`, the list it scrolls in, whenever
// that fraction changes: on scrolling, resizing, and the card moving inside the list. What a
// fraction means is the card model's (`visible_fraction.h`).
Item {
    id: detector
    objectName: "visibilityDetector"
    property Item viewport
    // Where the card sits in the list's content; a change means it moved.
    property real trackedY: 0
    property real visibleFraction: 0
    signal visibilityReported(real fraction)

    function measure() {
        let f = 0
        if (detector.viewport && detector.visible && detector.height > 0) {
            const top = detector.mapToItem(detector.viewport, 0, 0).y
            const shown = Math.min(top + detector.height, detector.viewport.height) - Math.max(top, 0)
            f = Math.max(0, Math.min(detector.height, shown)) / detector.height
        }
        if (f !== detector.visibleFraction) {
            detector.visibleFraction = f
            detector.visibilityReported(f)
        }
    }

    // Hidden (a card waiting for reuse), its fraction is 0 until shown again: no measure per scroll.
    Connections {
        target: detector.viewport as Flickable
        enabled: detector.visible
        function onContentYChanged() { detector.measure() }
        function onHeightChanged() { detector.measure() }
    }
    onTrackedYChanged: measure()
    onHeightChanged: measure()
    // Hidden at once; shown again (a card reused for another row) once it has its new place.
    onVisibleChanged: if (visible) afterLayout.restart(); else measure()
    // After the first layout, so the card has its place.
    Timer {
        id: afterLayout
        interval: 0
        running: true
        onTriggered: detector.measure()
    }
}
