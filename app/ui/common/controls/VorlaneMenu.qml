import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The one context menu of the application: a dark rounded box of VorlaneMenuItem entries.
// Submenus added with addMenu get the same entries.
Menu {
    id: menu
    width: 200
    padding: 4
    delegate: VorlaneMenuItem {}
    background: Rectangle {
        implicitWidth: 200
        color: Theme.surfaceVariant
        border.color: Theme.outlineVariant
        border.width: 1
        radius: 8
    }
}
