pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common
import Vorlane.Renders

// The video layer of a media display: the poster until this render's player has started, then
// the player's frames on black, cross-faded over 300 ms, with the play controls when asked.
Item {
    id: root
    objectName: "videoPlayer"
    property string url: ""
    property real aspectRatio: 1
    property string videoKey: ""
    property Component poster: null
    property bool showControls: false
    property bool removePlayerOnExit: false
    readonly property VideoPlayerModel model: VideoPlayerModel {
        url: root.url
        videoKey: root.videoKey
        removePlayerOnExit: root.removePlayerOnExit
        host: videoHost
    }
    width: parent ? parent.width : 0
    height: root.aspectRatio > 0 ? width / root.aspectRatio : 0

    Item {
        objectName: "videoPoster"
        anchors.fill: parent
        opacity: root.model.state.initialized ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        // The poster fills its layer (a Repeater: Qt 6.4's Loader refuses a component of a Bound file).
        Repeater {
            model: root.poster ? 1 : 0
            delegate: root.poster
            onItemAdded: (index, item) => { item.anchors.fill = item.parent }
        }
    }
    Rectangle {
        objectName: "videoOutput"
        anchors.fill: parent
        color: Theme.renderPageBackground
        opacity: root.model.state.initialized ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        // The player's own item is placed here by the model.
        Item { id: videoHost; anchors.fill: parent }
    }
    VideoControls {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.showControls && root.model.state.initialized
        playing: root.model.state.playing
        onToggled: root.model.togglePlay()
    }
}
