import QtQuick
import Vorlane.Common

// The painted controls at the sizes their users give them, over the window background.
Rectangle {
    width: 160
    height: 60
    color: Theme.background
    VorlaneRing {
        objectName: "ring"
        x: 20
        y: 18
        width: 24
        height: 24
        progress: 0.25
        strokeWidth: 3
    }
    GlowingProgressSpinner {
        objectName: "spinner"
        x: 68
        y: 18
        Text {
            anchors.centerIn: parent
            text: "3"
            color: Theme.colorOnBackground
            font.pixelSize: 10
        }
    }
    GlowingProgressSpinner {
        objectName: "wideSpinner"
        x: 100
        y: 18
        width: 48
        height: 24
    }
    OnHoverShow {
        id: hoverRegion
        objectName: "hoverRegion"
        x: 20
        y: 46
        width: 120
        height: 12
        Rectangle {
            objectName: "hoverChild"
            width: 12
            height: 12
            visible: hoverRegion.hovering
            color: Theme.colorOnBackground
        }
    }
}
