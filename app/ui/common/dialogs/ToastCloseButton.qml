import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The cross that closes a toast: 18 px in a box with 4 px of padding and 6 px corners.
AbstractButton {
    id: button
    padding: 4
    implicitWidth: 26
    implicitHeight: 26
    hoverEnabled: true
    contentItem: TintedIcon { path: Icons.close; size: 18; color: Theme.secondary }
    background: Rectangle {
        radius: button.pressed ? 4 : 6
        color: button.pressed ? Theme.dividerGlass15 : button.hovered ? Theme.dividerGlass8 : "transparent"
    }
}
