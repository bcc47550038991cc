import QtQuick
import Vorlane.Auth
import Vorlane.Flow
import Vorlane.Flatland
import Vorlane.Sse
import Vorlane.Version

// The page of the current flow, with the event-stream overlay and the minimum-version wall above.
Item {
    id: entry
    objectName: "flowEntry"

    // A property, not a child: QML tooling of Qt 6.4 takes no view model of a base from another
    // module as an Item's child.
    readonly property FlowEntryModel flowModel: FlowEntryModel {}

    Loader {
        id: page
        objectName: "flowPage"
        anchors.fill: parent
        property int flow: entry.flowModel.flow
        sourceComponent: flow === FlowEntryModel.Auth ? signInPage
                       : flow === FlowEntryModel.Flatland ? mainWindowPage : landingPage
        onLoaded: {
            if (item.objectName === "flatlandPage") entry.flowModel.mainWindowBuilt()
            // The landing page is the window's first frame: it shows at once, not faded in.
            if (item.objectName === "landingPage") return
            item.scale = 0.9; item.opacity = 0; zoomIn.restart()
        }
        ParallelAnimation {
            id: zoomIn
            NumberAnimation { target: page.item; property: "scale"; to: 1; duration: 300; easing.type: Easing.OutCubic }
            NumberAnimation { target: page.item; property: "opacity"; to: 1; duration: 300 }
        }
    }

    Component { id: landingPage; Landing {} }
    Component { id: signInPage; QRCodeLogin {} }
    Component { id: mainWindowPage; Flatland {} }

    SSEUI { }

    MinVersionWall {
        anchors.fill: parent
        shown: entry.flowModel.wall.visible
        message: entry.flowModel.wall.message
    }
}
