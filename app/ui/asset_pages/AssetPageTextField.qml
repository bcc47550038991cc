import QtQuick
import QtQuick.Controls
import Vorlane.Common

// A single-line field of the asset pages: outlined, dense, hint in the tertiary colour.
TextField {
    id: field
    padding: 12
    color: Theme.colorOnBackground
    placeholderTextColor: Theme.tertiary
    font.pixelSize: Theme.bodyMediumSize
    background: Rectangle {
        radius: Theme.borderRadius
        color: "transparent"
        border.width: 1
        border.color: field.activeFocus ? Theme.primary : Theme.tertiary
    }
}
