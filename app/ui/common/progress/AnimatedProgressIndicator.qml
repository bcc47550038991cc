import QtQuick
import Vorlane.Common

// A track of the full width with the bar over it from the left; the bar follows a new value over
// 90 ms.
Item {
    id: indicator
    property real value: 0
    property color trackColor: Theme.tertiary
    property color barColor: Theme.primary
    property real barHeight: 4
    property real cornerRadius: 4
    implicitHeight: barHeight

    Rectangle {
        objectName: "progressTrack"
        width: indicator.width
        height: indicator.barHeight
        radius: indicator.cornerRadius
        color: indicator.trackColor
    }
    Rectangle {
        objectName: "progressBar"
        width: indicator.width * Math.max(0, Math.min(1, indicator.value))
        height: indicator.barHeight
        radius: indicator.cornerRadius
        color: indicator.barColor
        visible: width > 0
        Behavior on width { NumberAnimation { duration: 90 } }
    }
}
