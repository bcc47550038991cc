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
        // Loader in Qt 6.4 cannot build components of a Bound file, so these components reach outer ids unbound.
        // qmllint disable unqualified
        Repeater {
            id: cells
            model: card.columns ? card.columns.sections.length : 0
            onItemAdded: card.measure()
            Item {
                id: cellBox
                required property int index
                readonly property BlockViewSection section: card.columns.sections[index]
                width: index === 0 ? Math.max(0, card.width - card.othersWidth) : section.width
                height: card.height
                implicitHeight: cellLoader.implicitHeight + 2 * section.padding
                onImplicitHeightChanged: card.measure()
                Loader {
                    id: cellLoader
                    anchors.fill: parent
                    anchors.margins: cellBox.section.padding
                    sourceComponent: card.shimmer ? shimmerCell : cellBox.section.cell
                    onLoaded: if (!card.shimmer) item.item = Qt.binding(() => card.item)
                }
            }
        }
        // qmllint enable unqualified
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
