import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The multi-line field of the asset pages, outlined like the single-line one.
TextArea {
    id: area
    padding: 12
    wrapMode: TextEdit.Wrap
    color: Theme.colorOnBackground
    placeholderTextColor: Theme.tertiary
    font.pixelSize: Theme.bodyMediumSize
    background: Rectangle {
        radius: Theme.borderRadius
        color: "transparent"
        border.width: 1
        border.color: area.activeFocus ? Theme.primary : Theme.tertiary
    }
}
