import QtQuick
import Vorlane.SceneDetail

// A running download of the version's files.
ProgressText {
    id: root
    property real progress: 0
    title: "Downloading"
    subtitle: SceneKit.percentText(progress)
    SceneBuildingSpinner { progress: root.progress; icon: "M20 12l-1.41-1.41L13 16.17V4h-2v12.17l-5.58-5.59L4 12l8 8 8-8z" }
}
