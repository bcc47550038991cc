import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The active take filter of the render list, with its remove button.
Item {
    id: root
    property string label
    property var onRemove: null
    implicitWidth: 8 + chip.width
    implicitHeight: chip.height
    Rectangle {
        id: chip
        x: 8
        width: row.implicitWidth + 20
        height: 30
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: Theme.withAlpha(Theme.outline, 0.2)
        Row {
            id: row
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "filterLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                textFormat: Text.PlainText
                color: Theme.withAlpha(Theme.colorOnSurface, 0.8)
                font.pixelSize: Theme.bodySmallSize
                font.weight: Font.Medium
            }
            ToolButton {
                id: removeButton
                objectName: "removeFilter"
                width: 22
                height: 22
                anchors.verticalCenter: parent.verticalCenter
                onClicked: { const run = root.onRemove; if (typeof run === "function") run() }
                VorlaneToolTip {
                    visible: removeButton.hovered
                    text: "Remove Filter"
                }
                contentItem: TintedIcon { path: Icons.close; size: 16; color: Theme.withAlpha(Theme.colorOnSurface, 0.5) }
                background: null
            }
        }
    }
}
