import QtQuick
import Vorlane.Common

// Holds the scene files list's place on the scene page until it is built.
Item {
    objectName: "sceneFilesView"
    property string composableUid
    property real versionId: 0
    implicitHeight: 200
    PlainText { x: 24; y: 16; text: "Scene Files"; color: Theme.withAlpha(Theme.colorOnSurface, 0.3) }
}
