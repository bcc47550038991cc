import QtQuick
import Vorlane.Common

// An icon with a progress ring over it; the ring covers the whole box it is given. A turning ring
// animates `turn` (whole turns clockwise, the icon stays upright), not `rotation`.
Item {
    id: ring
    default property alias icon: iconSlot.data
    property real progress: 0
    property color progressColor: Theme.progressAccent
    property color trackColor: Theme.tertiary
    property real strokeWidth: Theme.ringStrokeWidth
    property real turn: 0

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
    }
}
