import QtQuick
import Vorlane.Common

// Text inside a block list cell.
Text {
    textFormat: Text.PlainText
    elide: Text.ElideRight
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignVCenter
    font.pixelSize: Theme.bodySmallSize
    color: Theme.bodySmallColor
    opacity: Theme.blockCellTextOpacity
}
