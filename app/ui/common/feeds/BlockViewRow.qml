import QtQuick
import Vorlane.Common

// One row of a block list. Selected rows are blue and join their selected neighbours into one
// block with rounded ends; others are striped when asked. A left click changes the selection
// (Shift: extend, Command: toggle), a right click opens the row's menu.
Item {
    id: row
    property var item
    property string itemId
    property int rowIndex: 0
    property bool stripe: false
    property BlockViewColumns columns
    property BlockSelectionModel selection
    property Component contextMenu

    readonly property bool selected: selection ? selection.isSelected(rowIndex, selection.revision) : false
    readonly property bool roundTop: selection ? selection.roundTop(rowIndex, selection.revision) : true
    readonly property bool roundBottom: selection ? selection.roundBottom(rowIndex, selection.revision) : true

    implicitHeight: card.implicitHeight
    implicitWidth: card.implicitWidth

    // Square corners are pushed out of the clip: a row has one radius for all four.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            objectName: "rowBackground"
            readonly property real r: Theme.blockRowRadius
            x: 0
            y: row.roundTop ? 0 : -r
            width: parent.width
            height: parent.height + (row.roundTop ? 0 : r) + (row.roundBottom ? 0 : r)
            radius: r
            color: row.selected ? Theme.blockRowSelected : row.stripe ? Theme.blockRowStripe : "transparent"
        }
    }

    BlockViewCard {
        id: card
        width: parent.width
        height: parent.height
        columns: row.columns
        item: row.item
    }

    MouseArea {
        // Under the cells: a control in a cell (an error mark, a button) takes its own clicks.
        z: -1
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) {
                if (!row.contextMenu) return
                const menu = row.contextMenu.createObject(row, { item: row.item })
                if (!menu) return
                menu.closed.connect(() => menu.destroy())
                menu.popup()
                return
            }
            if (row.selection) row.selection.click(row.rowIndex, mouse.modifiers)
        }
    }
}
