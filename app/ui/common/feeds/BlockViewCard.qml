pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common

// The cells of one block list row: the first one takes the width the others leave. The card is
// as tall as its tallest cell wants.
Item {
    id: card
    property BlockViewColumns columns
    property var item
    property bool shimmer: false

    readonly property real othersWidth: {
        let w = 0
        const sections = card.columns ? card.columns.sections : []
        for (let i = 1; i < sections.length; ++i) w += sections[i].width
        return w
    }
    property real tallestCell: 0
    implicitHeight: tallestCell

    function measure() {
        let h = 0
        for (let i = 0; i < cells.count; ++i) {
            const c = cells.itemAt(i)
            if (c) h = Math.max(h, c.implicitHeight)
        }
        tallestCell = h
    }

    Row {
        height: card.height
        Repeater {
            id: cells
            model: card.columns ? card.columns.sections.length : 0
            onItemAdded: card.measure()
            // A row dropped from a slot keeps its bindings until it is deleted, and is taken apart in
            // no set order: a cell may outlive its column.
            Item {
                id: cellBox
                required property int index
                readonly property BlockViewSection section: card.columns ? card.columns.sections[index] ?? null : null
                readonly property real padding: section ? section.padding : 0
                width: index === 0 ? Math.max(0, card.width - card.othersWidth) : section ? section.width : 0
                height: card.height
                implicitHeight: cellSlot.implicitHeight + 2 * padding
                onImplicitHeightChanged: card.measure()
                ComponentSlot {
                    id: cellSlot
                    anchors.fill: parent
                    anchors.margins: cellBox.padding
                    fillsHeight: true
                    sourceComponent: card.shimmer ? shimmerCell : cellBox.section ? cellBox.section.cell : null
                    onItemChanged: if (cellSlot.item && !card.shimmer) cellSlot.item.item = Qt.binding(() => card.item)
                }
            }
        }
    }

    Component {
        id: shimmerCell
        Item {
            implicitHeight: 4 + 12 + 8 + 12 + 4
            Rectangle {
                objectName: "shimmerBar"
                y: 4 + 12
                width: parent.width
                height: parent.height - 2 * (4 + 12)
                radius: 16
                color: Theme.tertiary
            }
        }
    }
}
