pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes

// A 24 px round glyph 8 px in from the bottom-right corner of its parent, where a building card
// shows its ring: a circle outline with a mark inside (an exclamation mark or a cross).
Item {
    id: icon
    property color color
    property bool cross: false

    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.margins: 8
    width: 24
    height: 24

    // Built anew each time the icon comes into a window: Qt 6.4's software-drawn Shape keeps its
    // scene node after leaving a window (a reused grid card does, between its cells) and crashes on
    // the next frame that draws it.
    Repeater {
        model: icon.Window.window ? 1 : 0
        delegate: Shape {
            width: icon.width
            height: icon.height
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                strokeColor: icon.color
                strokeWidth: 2
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc { centerX: 12; centerY: 12; radiusX: 9; radiusY: 9; startAngle: 0; sweepAngle: 360 }
            }
            ShapePath {
                strokeColor: icon.color
                strokeWidth: 2
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                startX: icon.cross ? 9 : 12
                startY: icon.cross ? 9 : 7.5
                PathLine { x: icon.cross ? 15 : 12; y: icon.cross ? 15 : 12.5 }
                PathMove { x: icon.cross ? 15 : 12; y: icon.cross ? 9 : 16.2 }
                PathLine { x: icon.cross ? 9 : 12; y: icon.cross ? 15 : 16.4 }
            }
        }
    }
}
