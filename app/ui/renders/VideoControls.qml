import QtQuick
import Vorlane.Common

// The player's controls along the bottom of the video: play and pause, shown while the pointer
// is over the video.
Item {
    id: root
    objectName: "videoControls"
    property bool playing: false
    signal toggled()
    height: 48

    HoverHandler { id: hover }
    Rectangle {
        anchors.fill: parent
        opacity: hover.hovered || !root.playing ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.sceneShadeClear }
            GradientStop { position: 1; color: Theme.sceneBadgeShade }
        }
        Item {
            objectName: "videoPlayButton"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            TintedIcon {
                x: 4
                y: 4
                size: 24
                color: Theme.colorOnBackground
                path: root.playing ? "M6 19h4V5H6v14zm8-14v14h4V5h-4z" : "M8 5v14l11-7z"
            }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.toggled() }
        }
    }
}
