import QtQuick
import Vorlane.Common

// An icon with a progress ring over it; the ring covers the whole box it is given. A turning ring
// animates `turn` (whole turns clockwise, the icon stays upright), not `rotation`. Over a plain
// colour, `fillColor` set to it fills the box (drawn opaque, which is cheaper).
Item {
    id: ring
    default property alias icon: iconSlot.data
    property real progress: 0
    property color progressColor: Theme.progressAccent
    property color trackColor: Theme.tertiary
    property real strokeWidth: Theme.ringStrokeWidth
    property real turn: 0
    property color fillColor: "transparent"

    Item {
        id: iconSlot
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
    ProgressRingPainter {
        objectName: "ringPainter"
        anchors.fill: parent
        progress: ring.progress
        progressColor: ring.progressColor
        trackColor: ring.trackColor
        strokeWidth: ring.strokeWidth
        turn: ring.turn
        fillColor: ring.fillColor
    }
}
