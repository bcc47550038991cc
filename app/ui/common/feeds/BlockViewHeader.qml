pragma ComponentBehavior: Bound

import QtQuick
import Vorlane.Common

// The titles of a block list's columns, lined up over its cells.
Rectangle {
    id: header
    property BlockViewColumns columns

    implicitHeight: Theme.blockHeaderHeight
    color: Theme.background

    readonly property real othersWidth: {
        let w = 0
        const sections = header.columns ? header.columns.sections : []
        for (let i = 1; i < sections.length; ++i) w += sections[i].width
        return w
    }

    Row {
        y: 4
        height: parent.height - 8
        Repeater {
            model: header.columns ? header.columns.sections.length : 0
            // A list dropped from a slot keeps its bindings until it is deleted, and is taken apart
            // in no set order: a title may outlive its column and its row.
            Item {
                id: box
                required property int index
                readonly property BlockViewSection section: header.columns ? header.columns.sections[index] ?? null : null
                width: index === 0 ? Math.max(0, header.width - header.othersWidth) : section ? section.width : 0
                height: parent ? parent.height : 0
                Rectangle {
                    visible: box.index > 0
                    x: 0
                    y: 5
                    width: 1
                    height: parent.height - 10
                    color: Theme.tertiary
                }
                Text {
                    objectName: "blockTitle" + box.index
                    x: box.index === 0 ? 16 : 13
                    width: parent.width - x
                    anchors.verticalCenter: parent.verticalCenter
                    text: box.section ? box.section.title.toUpperCase() : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: Theme.blockHeaderTitle
                }
            }
        }
    }
}
