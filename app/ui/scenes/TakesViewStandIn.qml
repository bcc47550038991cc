import QtQuick
import Vorlane.Common

// Holds the take list's place on the scene page until it is built.
Item {
    objectName: "takesView"
    property int composableId: 0
    property real versionId: 0
    property string requestId
    implicitHeight: 200
    PlainText { x: 24; y: 16; text: "Takes"; color: Theme.withAlpha(Theme.colorOnSurface, 0.3) }
}
