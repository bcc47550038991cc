import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The frame of every page-style dialog: a stack of pages in one surface box with 8 px corners.
// It takes the size of its page over 300 ms; a pushed or popped page fades and scales in over
// 300 ms while the old one fades out over 50 ms.
Rectangle {
    id: frame
    objectName: "dialogFrame"
    property Item initialPage
    readonly property alias pages: stack
    // Set once the first page is laid out: opening does not grow the frame from nothing.
    property bool ready: false

    color: Theme.surface
    radius: 8
    clip: true
    implicitWidth: stack.currentItem ? stack.currentItem.implicitWidth : 0
    implicitHeight: stack.currentItem ? stack.currentItem.implicitHeight : 0
    Behavior on implicitWidth { enabled: frame.ready; NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.standardCurve } }
    Behavior on implicitHeight { enabled: frame.ready; NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.standardCurve } }
    Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.emphasizedCurve } }
    Behavior on radius { NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.emphasizedCurve } }
    // A Timer would not run on the same turn. Called through a name: the 6.4 linter takes
    // Qt.callLater for a property it cannot call.
    Component.onCompleted: {
        const callLater = Qt.callLater
        callLater(() => frame.ready = true)
    }

    function push(page, properties) { return stack.push(page, properties || {}) }
    function pop() { return stack.depth > 1 ? stack.pop() : null }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: frame.initialPage
        pushEnter: Transition { ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.emphasizedCurve }
            NumberAnimation { property: "scale"; from: 0.9; to: 1; duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.emphasizedCurve }
        } }
        pushExit: Transition { ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 50; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.emphasizedCurve }
            NumberAnimation { property: "scale"; from: 1; to: 0.9; duration: 50; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.emphasizedCurve }
        } }
        popEnter: Transition { ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.emphasizedCurve }
            NumberAnimation { property: "scale"; from: 0.9; to: 1; duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.emphasizedCurve }
        } }
        popExit: Transition { ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 50; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.emphasizedCurve }
            NumberAnimation { property: "scale"; from: 1; to: 0.9; duration: 50; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.emphasizedCurve }
        } }
    }
}
