import QtQuick
import Vorlane.Common

// The player's controls along the bottom of the video: play and pause, shown while the pointer
// is over the video.
Item {
    id: root
    objectName: "videoControls"
    property bool playing: false
    signal toggled()
    height: 52

    HoverHandler { id: hover }
    Rectangle {
        anchors.fill: parent
        opacity: hover.hovered || !root.playing ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.sceneShadeClear }
            GradientStop { position: 1; color: Theme.sceneBadgeShade }
        }
        // A round button that reads over any frame: a dark disc with a light rim.
        Rectangle {
            objectName: "videoPlayButton"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: width / 2
            color: Theme.shadowOf(0.6)
            border.width: 1
            border.color: Theme.dividerGlass30
            TintedIcon {
                anchors.centerIn: parent
                size: 28
                color: Theme.colorOnBackground
                path: root.playing ? "M6 19h4V5H6v14zm8-14v14h4V5h-4z" : "M8 5v14l11-7z"
            }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.toggled() }
        }
    }
}
