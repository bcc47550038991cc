pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common
import Vorlane.Flatland

// One row of the jobs feed: a take or a render card by the job's type; an unknown job takes no room.
Item {
    id: slot
    property var row
    property int rowIndex
    property ProcessingJobsColumnModel column
    property Item viewport
    readonly property int kind: slot.row ? slot.row.kind : ProcessingJobsColumnModel.Unknown
    implicitHeight: card.item ? card.item.implicitHeight : 0

    ComponentSlot {
        id: card
        width: slot.width
        sourceComponent: slot.kind === ProcessingJobsColumnModel.Take ? takeCard
                       : slot.kind === ProcessingJobsColumnModel.Render ? renderCard : null
    }
    Component {
        id: takeCard
        JobTakeCard {
            cardKey: slot.row ? slot.row.cardKey : ""
            column: slot.column
            viewport: slot.viewport
            trackedY: slot.parent ? slot.parent.y : 0
        }
    }
    Component {
        id: renderCard
        JobRenderCard {
            cardKey: slot.row ? slot.row.cardKey : ""
            column: slot.column
            viewport: slot.viewport
            trackedY: slot.parent ? slot.parent.y : 0
        }
    }
}
