import QtQuick
import Vorlane.Common
import Vorlane.Renders

// A render card's square: the plain plate until the render is synced, then its status map
// (the thumbnail of a finished render, with its duration for a video).
Item {
    id: graphic
    objectName: "renderCardGraphic"
    property RenderCardModel model: null
    property int size: 256
    property real radius: 8
    clip: true

    StationaryPlate { anchors.fill: parent; radius: graphic.radius; visible: !graphic.model || !graphic.model.synced }
    RenderStatusMap {
        anchors.fill: parent
        visible: graphic.model !== null && graphic.model.synced
        size: graphic.size
        radius: graphic.radius
        completed: graphic.model ? graphic.model.completed : false
        thumbnailUrl: graphic.model ? graphic.model.thumbnailUrl : ""
        aspectRatio: graphic.model && graphic.model.aspectRatio > 0 ? graphic.model.aspectRatio : 1
        isVideo: graphic.model ? graphic.model.isVideo : false
        durationSeconds: graphic.model ? graphic.model.durationSeconds : -1
    }
}
