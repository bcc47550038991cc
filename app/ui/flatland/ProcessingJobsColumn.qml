pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorlane.Common
import Vorlane.Flatland

// The cloud jobs panel of the end drawer: the account's jobs feed as take and render cards.
EndDrawerPanel {
    id: panel
    objectName: "processingJobsColumn"
    readonly property ProcessingJobsColumnModel model: ProcessingJobsColumnModel {}

    EndDrawerHeader {
        Layout.fillWidth: true
        title: "CLOUD JOBS"
        onCloseRequested: panel.closeRequested()
    }
    InfiniteScrollPagedBuilder {
        id: jobs
        objectName: "jobsFeed"
        Layout.fillWidth: true
        Layout.fillHeight: true
        feed: panel.model.feed as PagedFeedModel
        itemsLabel: "Jobs"
        topPadding: 6
        // Centred in the list's own height.
        emptyView: Component { JobsEmptyView { implicitHeight: Math.max(240, jobs.height - jobs.topPadding) } }
        delegate: Component {
            JobCard {
                column: panel.model
                viewport: jobs.flickable
            }
        }
    }
}
