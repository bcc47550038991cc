import QtQuick
import Vorlane.Common
import Vorlane.Flatland
import Vorlane.RecordMenus

// A render in flight: its head, its progress and its status table.
Item {
    id: card
    objectName: "jobRenderCard"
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
        x: 16
        width: card.width - 32
        height: body.implicitHeight + 24
        radius: 16
        color: card.cardColor
        Column {
            id: body
            x: 12
            y: 12
            width: box.width - 24
            RenderCardInfo { width: body.width; card: card.model; placeholderColor: card.placeholderColor }
            RenderCardInfoTable { width: body.width; card: card.model }
        }
        // No menu until the render is synced.
        JobCardMenuArea {
            id: menuArea
            anchors.fill: parent
            available: card.model.state.synced
            onMenuRequested: (x, y) => renderMenu.openAt(menuArea, x, y)
        }
    }
    VisibilityDetector {
        anchors.fill: box
        viewport: card.viewport
        trackedY: card.trackedY
        onVisibilityReported: fraction => card.model.reportVisibleFraction(fraction)
    }
    // The render alone is the selection; once the service deleted it, the job leaves the list.
    RenderMenu {
        id: renderMenu
        context: card.viewport ? card.viewport : card
        renderId: card.model.state.recordId
        selection: card.model.state.recordUid.length > 0 ? [card.model.state.recordUid] : []
        onDeleted: card.model.removeNow()
    }
}
