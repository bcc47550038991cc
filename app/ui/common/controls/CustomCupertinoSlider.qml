import QtQuick
import Vorlane.Common

// A slider that picks one of a fixed number of steps. It reports each new step through changed()
// and never moves by itself: the owner sets value to commit the step.
Item {
    id: slider
    property real value: 0
    property real min: 0
    property real max: 1
    property int divisions: 1
    property color activeColor: Theme.sliderActive
    property color thumbColor: Theme.sliderThumb
    property color trackColor: Theme.sliderTrack
    signal changed(real value)

    // Follows the committed value over 500 ms; it decides which parts of the track are drawn.
    property real position: input.fraction
    Behavior on position {
        NumberAnimation {
            duration: Theme.sliderAnimationMs
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.4, 0.0, 0.2, 1.0, 1.0, 1.0]
        }
    }

    implicitWidth: 176
    implicitHeight: 44
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    SteppedSlider {
        id: input
        min: slider.min
        max: slider.max
        value: slider.value
        divisions: slider.divisions
        width: slider.width
        onChanged: next => slider.changed(next)
    }

    readonly property real trackCenter: height / 2

    Rectangle {
        objectName: "sliderFilled"
        visible: slider.position > 0
        x: 8
        y: slider.trackCenter - 2
        width: Math.max(0, input.thumbCenter - 8)
        height: 4
        radius: 1
        color: slider.activeColor
    }
    Rectangle {
        objectName: "sliderUnfilled"
        visible: slider.position < 1
        x: input.thumbCenter
        y: slider.trackCenter - 2
        width: Math.max(0, slider.width - 8 - input.thumbCenter)
        height: 4
        radius: 1
        color: slider.trackColor
    }

    Item {
        id: thumb
        objectName: "sliderThumb"
        width: 28
        height: 28
        x: input.thumbCenter - 14
        y: slider.trackCenter - 14
        // The three soft shadows under the thumb, none for a clear thumb.
        Repeater {
            model: slider.thumbColor.a > 0 ? [
                { dy: 3, spread: 4, alpha: 0.15 / 3 }, { dy: 3, spread: 2, alpha: 0.15 / 3 },
                { dy: 3, spread: 0, alpha: 0.15 / 3 }, { dy: 1, spread: 0.5, alpha: 0.16 },
                { dy: 3, spread: 0.5, alpha: 0.10 } ] : []
            Rectangle {
                required property var modelData
                x: -modelData.spread
                y: modelData.dy - modelData.spread
                width: parent.width + 2 * modelData.spread
                height: width
                radius: width / 2
                color: Theme.shadowOf(modelData.alpha)
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: slider.thumbColor
        }
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        preventStealing: true
        property real lastX: 0
        onPressed: mouse => {
            if (!input.hits(mouse.x)) {
                mouse.accepted = false
                return
            }
            lastX = mouse.x
            input.dragStart()
        }
        onPositionChanged: mouse => {
            const dx = mouse.x - lastX
            lastX = mouse.x
            if (dx !== 0) input.dragUpdate(dx)
        }
        onReleased: input.dragEnd()
        onCanceled: input.dragEnd()
    }

    Accessible.role: Accessible.Slider
    Accessible.name: input.valueText
    Accessible.description: input.increasedValueText + " / " + input.decreasedValueText
    Accessible.onIncreaseAction: input.increase()
    Accessible.onDecreaseAction: input.decrease()
}
