pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common

// What a feed shows besides its rows: the first page's spinner, an error with "retry", or the
// empty panel; nothing while rows are shown and paging goes well.
Item {
    id: panel
    property PagedFeedModel feed
    property int status: PagedFeedModel.FirstPageLoading
    property bool spinnerShown: false
    property string itemsLabel
    property Component emptyView

    implicitHeight: content.item ? content.item.implicitHeight : 0
    height: implicitHeight

    ComponentSlot {
        id: content
        width: parent.width
        sourceComponent: {
            switch (panel.status) {
            case PagedFeedModel.FirstPageLoading: return panel.spinnerShown ? spinner : null
            case PagedFeedModel.FirstPageError: return firstError
            case PagedFeedModel.SubsequentPageError: return laterError
            case PagedFeedModel.NoItemsFound: return panel.emptyView ? panel.emptyView : emptyText
            default: return null
            }
        }
    }

    Component {
        id: spinner
        Item {
            objectName: "feedSpinner"
            implicitHeight: Theme.feedSpinnerSize + 16
            VorlaneRing {
                id: ring
                anchors.centerIn: parent
                width: Theme.feedSpinnerSize
                height: Theme.feedSpinnerSize
                progress: 0.25
                strokeWidth: Theme.feedSpinnerStroke
                trackColor: "transparent"
                NumberAnimation on turn {
                    from: 0
                    to: 1
                    duration: 1000
                    loops: Animation.Infinite
                    // A feed of a page not shown (a tab behind another) waits unseen.
                    running: ring.visible
                }
            }
        }
    }
    Component {
        id: firstError
        FeedErrorHandler {
            objectName: "firstPageError"
            error: panel.feed ? panel.feed.error : ""
            onRetry: if (panel.feed) panel.feed.reload()
        }
    }
    Component {
        id: laterError
        FeedErrorHandler {
            objectName: "laterPageError"
            error: panel.feed ? panel.feed.error : ""
            onRetry: if (panel.feed) panel.feed.retry()
        }
    }
    Component {
        id: emptyText
        Item {
            implicitHeight: label.implicitHeight + 24
            Text {
                id: label
                objectName: "feedEmpty"
                anchors.centerIn: parent
                text: "0 " + panel.itemsLabel + " found"
                textFormat: Text.PlainText
                color: Theme.feedPanelText
                font.pixelSize: Theme.feedPanelTextSize
            }
        }
    }
}
