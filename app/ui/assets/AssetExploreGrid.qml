pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Vorlane.Common
import Vorlane.Assets

// The grid of asset cards, five columns in the desktop width class and four below it.
Item {
    id: grid
    objectName: "assetExploreGrid"
    required property AssetsGridModel model
    readonly property int columns: (Window.window ? Window.window.width : width) >= 1300 ? 5 : 4

    InfiniteScrollPagedBuilder {
        id: builder
        objectName: "assetFeedBuilder"
        anchors.fill: parent
        feed: grid.model.feed as PagedFeedModel
        displayType: ContentDisplayTypes.grid(grid.columns, 1.1574074074074074, 22, 22, 250)
        topPadding: 22
        leftPadding: 22
        rightPadding: 22
        bottomPadding: 22
        itemsLabel: "Assets"
        delegate: AssetCard {
            gridModel: grid.model
            scrollView: builder.flickable
        }
    }
}
