import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Vorlane.Common

// The badge in the bottom-right corner of an image that is still loading: a small spinner over a
// faint radial shade.
Item {
    id: root
    objectName: "imageLoading"
    implicitWidth: 40
    implicitHeight: 40

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: 0
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: root.width / 2
                centerY: root.height / 2
                centerRadius: root.width * 0.55
                focalX: centerX
                focalY: centerY
                focalRadius: root.width * 0.1
                GradientStop { position: 0; color: Theme.imageLoadingShade }
                GradientStop { position: 0.5; color: Theme.imageLoadingShade }
                GradientStop { position: 1; color: Theme.sceneShadeClear }
            }
            startX: 0
            startY: 0
            PathLine { x: root.width; y: 0 }
            PathLine { x: root.width; y: root.height }
            PathLine { x: 0; y: root.height }
            PathLine { x: 0; y: 0 }
        }
    }
    BusyIndicator {
        anchors.fill: parent
        padding: 8
        running: root.visible
        palette.dark: Theme.spinnerColor
    }
}
