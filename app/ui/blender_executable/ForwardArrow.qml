import QtQuick
import Vorlane.Common

// The arrow between the steps of a menu path.
TintedIcon {
    path: Icons.arrowForward
    size: 16
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
}
