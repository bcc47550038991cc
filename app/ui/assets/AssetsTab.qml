import QtQuick
import QtQuick.Layouts
import Vorlane.Common
import Vorlane.Assets

// The assets page of the main window. The main window keeps it while other tabs show, so its
// grid, scroll position and pages survive; each return to it refreshes the feed.
Rectangle {
    id: tab
    objectName: "assetsTab"
    color: Theme.background
    readonly property AssetsGridModel model: AssetsGridModel { id: gridModel }

    // The first showing only arms the refresh: the feed loads its first page by itself.
    onVisibleChanged: if (visible) gridModel.shown()
    Component.onCompleted: if (visible) gridModel.shown()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        AssetExploreHeader {
            Layout.fillWidth: true
            model: gridModel
        }
        AssetExploreGrid {
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: gridModel
        }
    }
}
