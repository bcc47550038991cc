import QtQuick
import Vorlane.Common
import Vorlane.Flatland
import Vorlane.RecordMenus

// A take the service is processing, or failed to process: its name, scene and status line.
Item {
    id: card
    objectName: "jobTakeCard"
    property string cardKey
    property ProcessingJobsColumnModel column
    property Item viewport
    property real trackedY: 0
    property color cardColor: Theme.quaternaryFill
    property color placeholderColor: Theme.quaternaryFill
    readonly property JobCardModel model: JobCardModel {
        column: card.column
        cardKey: card.cardKey
    }
    implicitHeight: box.height + 16

    Rectangle {
        id: box
        x: 12
        width: card.width - 24
        height: info.implicitHeight + 24
        radius: 16
        color: card.cardColor
        JobInfoColumn {
            id: info
            x: 12
            y: 12
            width: box.width - 24
            placeholder: !card.model.state.synced
            placeholderColor: card.placeholderColor
            title: card.model.state.title
            suffix: card.model.state.suffix
            subtitle: card.model.state.subtitle
        }
        JobCardMenuArea {
            id: menuArea
            anchors.fill: parent
            available: true
            onMenuRequested: (x, y) => takeMenu.openAt(menuArea, x, y)
        }
    }
    VisibilityDetector {
        anchors.fill: box
        viewport: card.viewport
        trackedY: card.trackedY
        onVisibilityReported: fraction => card.model.reportVisibleFraction(fraction)
    }
    // The take alone is the selection; once the service deleted it, the job leaves the list.
    TakeMenu {
        id: takeMenu
        context: card.viewport ? card.viewport : card
        takeId: card.model.state.recordId
        takeUid: card.model.state.recordUid
        sequenceNumber: card.model.state.sequenceNumber
        selection: card.model.state.recordUid.length > 0 ? [card.model.state.recordUid] : []
        onDeleted: card.model.removeNow()
    }
}
