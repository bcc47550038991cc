pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Flatland

// One row of the jobs feed: a take or a render card by the job's type; an unknown job takes no room.
Item {
    id: slot
    property var row
    property int rowIndex
    property ProcessingJobsColumnModel column
    property Item viewport
    readonly property int kind: slot.row ? slot.row.kind : ProcessingJobsColumnModel.Unknown
    // The card built, as the Repeater (Qt 6.4's Loader refuses a component of a Bound file) hands it.
    property Item card: null
    implicitHeight: card ? card.implicitHeight : 0

    Repeater {
        readonly property Component chosen: slot.kind === ProcessingJobsColumnModel.Take ? takeCard
                                          : slot.kind === ProcessingJobsColumnModel.Render ? renderCard : null
        model: chosen ? 1 : 0
        delegate: chosen
        onItemAdded: (index, item) => { slot.card = item }
        onItemRemoved: (index, item) => { if (slot.card === item) slot.card = null }
    }
    Component {
        id: takeCard
        JobTakeCard {
            width: slot.width
            cardKey: slot.row ? slot.row.cardKey : ""
            column: slot.column
            viewport: slot.viewport
            trackedY: slot.parent ? slot.parent.y : 0
        }
    }
    Component {
        id: renderCard
        JobRenderCard {
            width: slot.width
            cardKey: slot.row ? slot.row.cardKey : ""
            column: slot.column
            viewport: slot.viewport
            trackedY: slot.parent ? slot.parent.y : 0
        }
    }
}
