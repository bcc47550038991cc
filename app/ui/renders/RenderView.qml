pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common
import Vorlane.Renders

// The "Renders" tab of a scene page: the scene's finished renders, newest first, one card each,
// narrowed to the takes selected in "Takes" with a chip that names their count and clears them.
Item {
    id: view
    objectName: "rendersView"
    // Ids are whole numbers beyond int's range: held as JavaScript numbers.
    property real composableId: 0
    property string composableUid
    // The page's scroll view: the list takes its height and scrolls itself.
    property Flickable scrollView
    // Called with a card's peek to open the render's page.
    property var openRender: null
    readonly property RenderViewModel model: RenderViewModel {
        composableUid: view.composableUid
        composableId: view.composableId
    }
    readonly property bool filtered: model.selectedCount > 0
    implicitHeight: scrollView ? scrollView.height : 480

    // Pinned over the list while takes are selected.
    Rectangle {
        id: filterBar
        objectName: "renderFilterBar"
        visible: view.filtered
        x: 16
        width: view.width - 32
        height: visible ? chip.implicitHeight + 24 : 0
        z: 1
        color: Theme.background
        TakeFilterChip {
            id: chip
            x: 8
            y: 12
            label: view.model.filterLabel
            // The chip's action is a property of that name, not a signal.
            Component.onCompleted: chip.onRemove = () => view.model.removeFilter()
        }
    }

    InfiniteScrollPagedBuilder {
        id: builder
        objectName: "renderFeed"
        anchors.top: filterBar.bottom
        anchors.bottom: parent.bottom
        x: 16
        width: view.width - 32
        feed: view.model.feed as PagedFeedModel
        displayType: ContentDisplayTypes.list()
        itemsLabel: "Renders"
        topPadding: view.filtered ? 0 : 12
        bottomPadding: 16
        emptyView: Component { EmptyRenders { label: "Renders" } }
        delegate: RenderCard {
            renders: view.model
            flickable: builder.flickable ? builder.flickable : null
            onOpened: peek => { if (typeof view.openRender === "function") view.openRender(peek) }
        }
    }
}
