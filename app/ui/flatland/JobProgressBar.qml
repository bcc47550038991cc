import QtQuick
import Vorlane.Common

// A thin rounded bar showing `value` (0 to 1), or running when the amount is unknown (value < 0),
// with a text at each end below it.
Column {
    id: bar
    property real value: -1
    property string leftText
    property string rightText
    readonly property bool running: bar.value < 0
    spacing: 4

    Rectangle {
        id: track
        objectName: "jobProgressTrack"
        width: bar.width
        height: 5
        radius: 24
        color: Theme.jobsProgressTrack
        clip: true
        Rectangle {
            objectName: "jobProgressFill"
            visible: !bar.running
            height: track.height
            radius: 24
            color: Theme.jobsProgressFill
            width: track.width * Math.max(0, Math.min(1, bar.value))
        }
        Rectangle {
            id: runner
            objectName: "jobProgressRunner"
            visible: bar.running
            height: track.height
            width: track.width * 0.3
            radius: 24
            color: Theme.jobsProgressFill
            NumberAnimation on x {
                running: bar.running && bar.visible
                loops: Animation.Infinite
                from: -track.width * 0.3
                to: track.width
                duration: 1200
            }
        }
    }
    Item {
        width: bar.width
        height: left.implicitHeight
        PlainText {
            id: left
            objectName: "progressLeft"
            text: bar.leftText
            color: Theme.jobsText50
            font.pixelSize: 12
        }
        PlainText {
            objectName: "progressRight"
            anchors.right: parent.right
            text: bar.rightText
            color: Theme.jobsText50
            font.pixelSize: 12
        }
    }
}
