import QtQuick
import Vorlane.Common

// The jobs indicator's spinner: a glowing head going round once per turn for as long as it is
// seen, with a centre view (the number of running jobs) over it. The centre slot fills the spinner
// and its content centres itself in it: a slot sized by its content would loop with content
// anchored to it.
Item {
    id: spinner
    default property alias centre: centreSlot.data
    property int size: Theme.spinnerSize
    property color color: Theme.spinnerColor
    property color trackColor: Theme.spinnerTrack
    property color borderColor: Theme.spinnerBorder
    property int turnDuration: Theme.spinnerTurnMs
    property real strokeWidth: Theme.spinnerStrokeWidth

    implicitWidth: size
    implicitHeight: size

    // Only the paint follows the animation; the centre view is left alone.
    SpinnerPainter {
        id: painter
        objectName: "spinnerPainter"
        anchors.fill: parent
        color: spinner.color
        trackColor: spinner.trackColor
        borderColor: spinner.borderColor
        strokeWidth: spinner.strokeWidth
        NumberAnimation on value {
            from: 0
            to: 1
            duration: spinner.turnDuration
            loops: Animation.Infinite
            running: spinner.visible
        }
    }
    Item {
        id: centreSlot
        anchors.fill: parent
    }
}
