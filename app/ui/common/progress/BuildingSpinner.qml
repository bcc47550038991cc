import QtQuick
import Vorlane.Common

// The ring cards show in their bottom-right corner while a version builds; light is for cards
// without a thumbnail.
VorlaneRing {
    id: spinner
    property bool light: false
    width: 24
    height: 24
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.margins: 8
    progressColor: Theme.progressAccent
    trackColor: light ? Theme.buildingTrackLight : Theme.buildingTrackDark
    strokeWidth: 3
    TintedIcon {
        objectName: "buildingIcon"
        path: Icons.hammer
        size: 12
        color: spinner.light ? Theme.buildingIconLight : Theme.buildingIconDark
    }
}
