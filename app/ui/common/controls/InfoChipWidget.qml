import QtQuick
import Vorlane.Common

// A chip around any row of views; texts inside take the chip's text style from textSize,
// textWeight and textColor.
Rectangle {
    id: chip
    default property alias content: row.data
    readonly property int textSize: 12
    readonly property int textWeight: Font.Medium
    readonly property color textColor: Theme.chipTextColor
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: 8
    color: Theme.chipBackground
    border.width: 1
    border.color: Theme.selectionTagChipBorder
    Row {
        id: row
        x: 8
        y: 3
        spacing: 4
    }
}
