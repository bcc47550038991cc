import QtQuick
import Vorlane

// The page of the current flow, with the event-stream overlay and the minimum-version wall above.
Item {
    id: entry
    objectName: "flowEntry"

    FlowEntryModel { id: model }

    Loader {
        id: page
        objectName: "flowPage"
        anchors.fill: parent
        property string flow: model.flow
        source: flow === "auth" ? "../auth/QRCodeLogin.qml"
              : flow === "flatland" ? "../main/Flatland.qml"
              : "Landing.qml"
        onLoaded: {
            if (item.objectName === "flatlandPage") model.mainWindowBuilt()
            item.scale = 0.9; item.opacity = 0; zoomIn.restart()
        }
        ParallelAnimation {
            id: zoomIn
            NumberAnimation { target: page.item; property: "scale"; to: 1; duration: 300; easing.type: Easing.OutCubic }
            NumberAnimation { target: page.item; property: "opacity"; to: 1; duration: 300 }
        }
    }

    SSEUI { }

    MinVersionWall {
        anchors.fill: parent
        shown: model.wallVisible
        message: model.updateMessage
    }
}
