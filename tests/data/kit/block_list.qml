import QtQuick
import Vorlane.Common

// Ten rows of a block list under its header, striped on even rows.
Rectangle {
    id: root
    width: 420
    height: 38 + 10 * 32 + 8
    color: Theme.background
    readonly property var ids: ["t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"]

    BlockSelectionModel {
        id: blockSelection
        objectName: "selection"
        key: "takes"
        rowIds: root.ids
    }
    readonly property BlockViewColumns columns: BlockViewColumns {
        BlockViewSection {
            title: "Name"
            padding: 8
            cell: BlockViewText { property var item; text: item ? "Take " + item : "" }
        }
        BlockViewSection {
            title: "Frames"
            width: 90
            padding: 8
            cell: BlockViewText { property var item; text: item ? String(item.length * 12) : "" }
        }
        BlockViewSection {
            title: "Status"
            width: 110
            padding: 8
            cell: BlockViewText { property var item; text: "Done" }
        }
    }

    BlockViewHeader {
        objectName: "header"
        width: parent.width
        columns: root.columns
    }
    Column {
        y: 38
        width: parent.width
        Repeater {
            model: root.ids
            BlockViewRow {
                required property int index
                required property string modelData
                objectName: "blockRow" + index
                width: parent.width
                height: 32
                rowIndex: index
                item: modelData
                itemId: modelData
                stripe: index % 2 === 0
                columns: root.columns
                selection: blockSelection
            }
        }
        BlockViewShimmerRow {
            objectName: "shimmer"
            width: parent.width
            height: 40
            columns: root.columns
        }
    }
}
