import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The close button at the top right of the asset update pages.
ToolButton {
    objectName: "exitButton"
    width: 32; height: 32
    contentItem: TintedIcon { path: Icons.close; size: 16; color: Theme.colorOnTertiary }
    background: null
}
