import QtQuick
import Vorlane.Common

// A choice of the render dialog: filled dark blue with a blue border when selected, grey otherwise.
Item {
    id: chip
    property string label
    property bool selected: false
    property real minimumWidth: 0
    signal tapped()

    implicitWidth: box.width + 8
    implicitHeight: box.height

    Rectangle {
        id: box
        width: Math.max(chip.minimumWidth, labelText.implicitWidth + 28)
        height: labelText.implicitHeight + 16
        radius: 8
        color: chip.selected ? Theme.chipBackground : Theme.quaternaryFill
        border.width: 1
        border.color: chip.selected ? Theme.primary : Theme.outlineVariant
        Text {
            id: labelText
            anchors.centerIn: parent
            text: chip.label
            textFormat: Text.PlainText
            color: chip.selected ? Theme.colorOnBackground : Theme.withAlpha(Theme.colorOnBackground, 0.6)
            font.pointSize: 15
            font.weight: Font.Medium
        }
        MouseArea {
            objectName: "selectionChipTap"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: chip.tapped()
        }
    }
}
