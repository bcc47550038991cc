pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common
import Vorlane.Takes

// The Takes tab of a scene page: a table of the scene's takes, newest first, under a header bar
// that stays at the top of the page's scroll view. Every loaded row exists at once, so a range
// selection spans them and each row fetches its take's files.
Item {
    id: view
    objectName: "takesView"
    property real composableId: 0
    property string composableUid
    property real versionId: 0
    readonly property TakeViewModel model: TakeViewModel {
        composableId: view.composableId
        composableUid: view.composableUid
        versionId: view.versionId
    }
    readonly property TakeSelectionModel selection: TakeSelectionModel {
        key: "selectedTakeCards"
        rowIds: view.model.rowIds
    }
    // The page's scroll view: the list is one part of it.
    readonly property Flickable scrollView: {
        let p = view.parent
        while (p) {
            const f = p as Flickable
            if (f) return f
            p = p.parent
        }
        return null
    }

    implicitHeight: content.implicitHeight + 16

    readonly property BlockViewColumns columns: BlockViewColumns {
        BlockViewSection {
            title: "Name"
            cell: TakeCellText { objectName: "takeName"; leftPadding: 16; text: item ? item.state.name : "" }
        }
        BlockViewSection {
            title: "Type"
            width: 70
            cell: TakeCellText { objectName: "takeType"; leftPadding: 12; text: item ? item.state.typeText : "" }
        }
        BlockViewSection {
            title: "Orientation"
            width: 110
            cell: TakeCellText { objectName: "takeOrientation"; leftPadding: 12; text: item ? item.state.orientation : "" }
        }
        BlockViewSection {
            title: "Backplate Resolution"
            width: 190
            cell: TakeCellText { objectName: "takeBackplate"; leftPadding: 12; text: item ? item.state.backplate : "" }
        }
        BlockViewSection {
            title: "Renders"
            width: 80
            cell: TakeCellText { objectName: "takeRenderCount"; leftPadding: 12; text: item ? item.state.renderCount : "" }
        }
        BlockViewSection {
            title: "Download"
            width: 100
            cell: TakeDownloadCell { leftPadding: 12 }
        }
        BlockViewSection {
            title: ""
            width: 150
            cell: TakeRenderButton { leftPadding: 12 }
        }
    }

    Item {
        id: content
        x: 16
        width: view.width - 32
        implicitHeight: header.height + list.implicitHeight

        InfiniteScrollPagedBuilder {
            id: list
            objectName: "takesList"
            y: header.height
            width: parent.width
            feed: view.model.feed as PagedFeedModel
            displayType: ContentDisplayTypes.staticList()
            itemsLabel: "Takes"
            topPadding: 4
            scrollView: view.scrollView
            emptyView: Component {
                EmptyTakes { label: "Takes"; topPadding: 64 }
            }
            delegate: TakeCard {
                takeView: view.model
                columns: view.columns
                selection: view.selection
                scrollView: view.scrollView
            }
        }

        // Pinned: the rows scroll under it.
        BlockViewHeader {
            id: header
            objectName: "takesHeader"
            z: 1
            width: parent.width
            columns: view.columns
            y: {
                const f = view.scrollView
                if (!f) return 0
                const top = view.mapToItem(f.contentItem, 0, 0).y
                return Math.max(0, Math.min(f.contentY - top, content.height - height))
            }
        }
    }
}
