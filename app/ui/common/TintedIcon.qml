pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes

// A one-colour icon drawn from an SVG path on a 24 by 24 grid, at any size and in any colour.
Item {
    id: icon
    property string path
    property color color: Theme.iconTint
    property real size: 24
    implicitWidth: size
    implicitHeight: size

    // Built anew each time the icon comes into a window: Qt 6.4's software-drawn Shape keeps its
    // scene node after leaving a window (a reused grid card does, between its cells) and crashes on
    // the next frame that draws it.
    Repeater {
        model: icon.Window.window ? 1 : 0
        delegate: Shape {
            width: 24
            height: 24
            scale: icon.size / 24
            transformOrigin: Item.TopLeft
            antialiasing: true
            ShapePath {
                fillColor: icon.color
                strokeWidth: -1
                fillRule: ShapePath.WindingFill
                PathSvg { path: icon.path }
            }
        }
    }
}
