import QtQuick
import Vorlane.Common

// Holds the render list's place on the scene page until it is built.
Item {
    objectName: "rendersView"
    property int composableId: 0
    property string composableUid
    implicitHeight: 200
    PlainText { x: 24; y: 16; text: "Renders"; color: Theme.withAlpha(Theme.colorOnSurface, 0.3) }
}
