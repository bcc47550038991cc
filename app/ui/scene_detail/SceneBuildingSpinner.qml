import QtQuick
import Vorlane.Common

// The 28 x 28 ring of the version progress lines, with its icon in the middle.
Item {
    id: root
    property real progress: 0
    property string icon
    implicitWidth: 28
    implicitHeight: 28
    VorlaneRing {
        objectName: "buildingRing"
        width: 28
        height: 28
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        progress: Math.max(0, Math.min(1, root.progress))
        progressColor: Theme.primary
        trackColor: Theme.sceneRingTrack
        strokeWidth: 4
        TintedIcon { path: root.icon; size: 12; color: Theme.withAlpha(Theme.colorOnBackground, 0.25) }
    }
}
