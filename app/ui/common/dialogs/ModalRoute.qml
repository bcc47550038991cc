import QtQuick
import QtQuick.Controls
import Vorlane.Common

// A dialog over a black barrier at 54 %: it fades and scales in over 150 ms and fades out over
// 75 ms; a click on the barrier or Escape closes it. Open it with Dialogs.open and close it with
// pop(), which closes it only while it is the top dialog, once.
Popup {
    id: route
    property var result
    property bool closing: false
    property int alignment: Qt.AlignCenter
    signal finished(var result)
    function pop(value) { return Dialogs.closeRoute(route, value) }

    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    margins: 12
    background: null
    Overlay.modal: Rectangle { color: Theme.modalBarrier }

    readonly property real restX: {
        if (!parent) return 0
        const h = alignment & Qt.AlignHorizontal_Mask
        return h & Qt.AlignLeft ? 12 : h & Qt.AlignRight ? parent.width - width - 12 : Math.round((parent.width - width) / 2)
    }
    readonly property real restY: {
        if (!parent) return 0
        const v = alignment & Qt.AlignVertical_Mask
        return v & Qt.AlignTop ? 12 : v & Qt.AlignBottom ? parent.height - height - 12 : Math.round((parent.height - height) / 2)
    }
    x: restX
    y: restY
    // Only a change of alignment moves the dialog slowly; opening and resizing do not.
    property bool moving: false
    onAlignmentChanged: { moving = true; settle.restart() }
    Timer { id: settle; interval: 600; onTriggered: route.moving = false }
    Behavior on x { enabled: route.moving; NumberAnimation { duration: 600; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.emphasizedCurve } }
    Behavior on y { enabled: route.moving; NumberAnimation { duration: 600; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.emphasizedCurve } }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.Linear }
            NumberAnimation { property: "scale"; from: 0.8; to: 1; duration: 150; easing.type: Easing.OutCubic }
        }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; to: 0; duration: 75; easing.type: Easing.Linear }
    }
    onAboutToHide: closing = true
}
