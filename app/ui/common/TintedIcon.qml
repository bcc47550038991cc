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

    Shape {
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
