import QtQuick
import Vorlane.Common

// A paged feed of plain rows, 40 px each, in a 300 x 400 window.
Rectangle {
    id: root
    width: 300
    height: 400
    color: Theme.background
    required property PagedFeedModel feed
    property string layoutKind: "list"
    property bool ownEmptyView: false

    InfiniteScrollPagedBuilder {
        id: builder
        objectName: "builder"
        anchors.fill: parent
        feed: root.feed
        displayType: root.layoutKind === "grid" ? ContentDisplayTypes.grid(4, 1.0, 10, 10, 60)
                   : root.layoutKind === "staticList" ? ContentDisplayTypes.staticList() : ContentDisplayTypes.list()
        itemsLabel: "Things"
        emptyView: root.ownEmptyView ? ownEmpty : null
        delegate: Rectangle {
            property var row
            property int rowIndex
            objectName: "row" + rowIndex
            implicitHeight: 40
            color: rowIndex % 2 ? Theme.surface : Theme.surfaceVariant
            Text {
                objectName: "rowText"
                anchors.verticalCenter: parent.verticalCenter
                x: 8
                text: parent.row ? parent.row.rowId + " v" + parent.row.version : ""
                color: Theme.colorOnBackground
            }
        }
    }
    Component {
        id: ownEmpty
        Text {
            objectName: "ownEmpty"
            text: "No Things Found"
            color: Theme.colorOnBackground
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
