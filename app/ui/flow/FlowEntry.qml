import QtQuick
import Vorlane.Flow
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
        // The sign-in and main window pages come from the model, loaded on the first ask.
        sourceComponent: flow === FlowEntryModel.Landing ? landingPage : entry.flowModel.page
        onLoaded: {
            if (entry.flowModel.flow === FlowEntryModel.Flatland) entry.flowModel.mainWindowBuilt()
            // The landing page is the window's first frame: it shows at once, not faded in.
            if (entry.flowModel.flow === FlowEntryModel.Landing) return
            item.scale = 0.9; item.opacity = 0; zoomIn.restart()
        }
        ParallelAnimation {
            id: zoomIn
            NumberAnimation { target: page.item; property: "scale"; to: 1; duration: 300; easing.type: Easing.OutCubic }
            NumberAnimation { target: page.item; property: "opacity"; to: 1; duration: 300 }
        }
    }

    Component { id: landingPage; Landing {} }

    SSEUI { }

    MinVersionWall {
        anchors.fill: parent
        shown: entry.flowModel.wall.visible
        message: entry.flowModel.wall.message
    }
}
