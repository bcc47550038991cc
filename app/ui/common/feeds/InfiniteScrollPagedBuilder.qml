pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorlane.Common

// One paged feed drawn as a list, a grid or a static list, with its loading, error and empty
// panels. Rows come from `delegate`, whose item is given `row` (the model's roles) and
// `rowIndex`. List and grid scroll themselves; a static list builds every row at once and is
// scrolled by the Flickable given as `scrollView`. A grid's items are reused: one scrolled out is
// given the row of one scrolling in, and must then show that row alone.
Item {
    id: builder

    property PagedFeedModel feed
    property contentDisplayType displayType: ContentDisplayTypes.list()
    property Component delegate
    property string itemsLabel
    property Component emptyView
    property Component header
    property real topPadding: 0
    property real leftPadding: 0
    property real rightPadding: 0
    property real bottomPadding: 0
    property Flickable scrollView

    readonly property int status: feed ? feed.status : PagedFeedModel.FirstPageLoading
    readonly property Flickable flickable: displayType.kind === ContentDisplayKinds.StaticList ? scrollView : layout.item as Flickable
    readonly property bool spinnerShown: spinnerDelay.due && status === PagedFeedModel.FirstPageLoading

    implicitHeight: displayType.kind === ContentDisplayKinds.StaticList && layout.item ? (layout.item as Item).implicitHeight : 0

    // The first page's spinner waits, so a quick answer never flashes it.
    Timer {
        id: spinnerDelay
        property bool due: false
        interval: Theme.feedSpinnerDelayMs
        running: builder.status === PagedFeedModel.FirstPageLoading && !due
        onTriggered: due = true
    }
    onStatusChanged: if (status !== PagedFeedModel.FirstPageLoading) spinnerDelay.due = false

    // A later page that fails again on retry: bring its panel into view.
    Connections {
        // The 6.4 linter cannot follow the model's base type into QtQuick.Templates.
        target: builder.feed as QtObject
        function onRetryFinished(succeeded) {
            if (!succeeded) revealDelay.restart()
        }
    }
    Timer {
        id: revealDelay
        interval: Theme.feedRetryScrollDelayMs
        onTriggered: {
            const f = builder.flickable
            if (!f) return
            reveal.target = f
            reveal.to = Math.max(f.originY - f.topMargin, f.originY + f.contentHeight + f.bottomMargin - f.height)
            reveal.restart()
        }
    }
    NumberAnimation {
        id: reveal
        property: "contentY"
        duration: Theme.feedRetryScrollMs
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.4, 0.0, 0.2, 1.0, 1.0, 1.0]
    }

    ComponentSlot {
        id: layout
        anchors.fill: builder.displayType.kind === ContentDisplayKinds.StaticList ? undefined : parent
        width: builder.width
        sourceComponent: builder.displayType.kind === ContentDisplayKinds.Grid ? gridLayout
                       : builder.displayType.kind === ContentDisplayKinds.StaticList ? staticLayout : listLayout
    }

    // One row: the caller's view, told its row, and the trigger for the next page. Told, not
    // bound: a grid's view goes on to other rows once its cell is gone.
    component RowSlot: ComponentSlot {
        id: slot
        required property int index
        required property var model
        sourceComponent: builder.delegate
        onItemChanged: if (slot.item) {
            slot.item.row = slot.model
            slot.item.rowIndex = slot.index
        }
        onModelChanged: if (slot.item) slot.item.row = slot.model
        onIndexChanged: if (slot.item) slot.item.rowIndex = slot.index
        Component.onCompleted: if (builder.feed) builder.feed.rowBuilt(index)
    }

    FooterSlot { id: footerSlot }
    Component {
        id: panel
        FeedPanel {
            width: builder.width - builder.leftPadding - builder.rightPadding
            feed: builder.feed
            status: builder.status
            spinnerShown: builder.spinnerShown
            itemsLabel: builder.itemsLabel
            emptyView: builder.emptyView
        }
    }

    Component {
        id: listLayout
        ListView {
            id: listView
            objectName: "feedList"
            height: layout.height
            model: builder.feed
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            topMargin: builder.topPadding
            bottomMargin: builder.bottomPadding
            leftMargin: builder.leftPadding
            rightMargin: builder.rightPadding
            header: builder.header
            footer: footerSlot.component
            onFooterItemChanged: if (listView.footerItem) panel.createObject(listView.footerItem)
            delegate: RowSlot {
                width: listView.width - builder.leftPadding - builder.rightPadding
            }
            ScrollBar.vertical: ScrollBar {}
        }
    }

    Component {
        id: gridLayout
        GridView {
            id: grid
            objectName: "feedGrid"
            height: layout.height
            readonly property var type: builder.displayType
            readonly property real available: width - builder.leftPadding - builder.rightPadding
            model: builder.feed
            clip: true
            // Cards on whole pixels, scrolled or not: an image drawn off the pixel grid is
            // filtered, and the software renderer hands each such draw to the thread pool.
            pixelAligned: true
            boundsBehavior: Flickable.StopAtBounds
            topMargin: builder.topPadding
            bottomMargin: builder.bottomPadding
            leftMargin: builder.leftPadding
            // Each cell carries its spacing on its right: the last one's lies in the margin, so that
            // crossAxisCount cells fit the row.
            rightMargin: builder.rightPadding - type.crossAxisSpacing
            cellWidth: (available + type.crossAxisSpacing) / Math.max(1, type.crossAxisCount)
            cellHeight: type.mainAxisExtent + type.mainAxisSpacing
            header: builder.header
            footer: footerSlot.component
            onFooterItemChanged: if (grid.footerItem) panel.createObject(grid.footerItem)
            // The cards of cells scrolled out, for the cells that come into view: a card is
            // rebound to its new row rather than deleted and built again. About two rows wait.
            ComponentPool {
                id: cardPool
                component: builder.delegate
                capacity: 2 * Math.max(1, grid.type.crossAxisCount)
            }
            delegate: Item {
                id: cell
                required property int index
                required property var model
                width: grid.cellWidth
                height: grid.cellHeight
                RowSlot {
                    // The cells of a row start at fractions of a pixel; each card keeps to the
                    // nearest whole one.
                    x: Math.round(cell.x) - cell.x
                    // A cell scrolled into view gets its card over the next frames, not in the
                    // frame that scrolls: a fast scroll never waits for a row of cards. A card
                    // waiting in the pool is taken at once.
                    asynchronous: true
                    pool: cardPool
                    fillsHeight: true
                    index: cell.index
                    model: cell.model
                    width: grid.cellWidth - grid.type.crossAxisSpacing
                    height: grid.type.mainAxisExtent
                }
            }
            ScrollBar.vertical: ScrollBar {}
        }
    }

    Component {
        id: staticLayout
        PagedStaticList {
            feed: builder.feed
            topPadding: builder.topPadding
            leftPadding: builder.leftPadding
            rightPadding: builder.rightPadding
            bottomPadding: builder.bottomPadding
            header: builder.header
            footer: panel
            delegate: RowSlot {
                width: builder.width - builder.leftPadding - builder.rightPadding
            }
        }
    }
}
