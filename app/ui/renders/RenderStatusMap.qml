pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common
import Vorlane.Renders

// A render's graphic on its card: the thumbnail of a completed render (with its duration for a
// video), the plain plate otherwise.
Item {
    id: root
    property bool completed: false
    property string thumbnailUrl: ""
    property real aspectRatio: 1
    property bool isVideo: false
    // Negative: the summary carries no duration.
    property int durationSeconds: -1
    property int size: 256
    // Corner radius of the thumbnail and the plate.
    property real radius: 0
    readonly property bool showsThumbnail: completed && thumbnailUrl.length > 0
    implicitWidth: size
    implicitHeight: size

    StationaryPlate { anchors.fill: parent; radius: root.radius; visible: !root.showsThumbnail }
    // Built only while the thumbnail shows (a Repeater: Qt 6.4's Loader refuses a component of a
    // Bound file).
    Repeater {
        model: root.showsThumbnail ? 1 : 0
        delegate: VorlaneNetworkImage {
            anchors.fill: parent
            objectName: "renderThumbnail"
            imageUrl: root.thumbnailUrl
            placeholder: Component { StationaryPlate { radius: root.radius } }
            backgroundColor: Theme.sceneThumbBackground
            cacheKeySuffix: "render_square"
            expand: true
            radius: root.radius
            decodeWidth: RenderKit.decodeWidth(root.size, Screen.devicePixelRatio, root.aspectRatio)
            decodeHeight: RenderKit.decodeHeight(root.size, Screen.devicePixelRatio, root.aspectRatio)
        }
    }
    // No duration, no badge: a made-up 00:00 would read as an empty video.
    Rectangle {
        objectName: "durationBadge"
        visible: root.showsThumbnail && root.isVideo && root.durationSeconds >= 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        width: badgeText.implicitWidth + 12
        height: badgeText.implicitHeight + 6
        radius: 20
        color: Theme.sceneBadgeShade
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.sceneBadgeShade }
            GradientStop { position: 1; color: Theme.sceneShadeClear }
        }
        Text {
            id: badgeText
            objectName: "durationText"
            anchors.centerIn: parent
            text: RenderKit.formatTime(root.durationSeconds)
            textFormat: Text.PlainText
            color: Theme.colorOnBackground
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }
}
