pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common
import Vorlane.Renders

// One render of a scene's list, kept live by the render's holder: a placeholder until the render
// is synced, then its card. Loads when first shown and whenever more than half of it comes on
// screen; a render that turns deleted leaves a second later.
Item {
    id: card
    property var row
    property int rowIndex
    property RenderViewModel renders: null
    property Flickable flickable
    signal opened(var peek)
    readonly property RenderCardModel model: RenderCardModel {
        row: card.row ? card.row.row : undefined
        view: card.renders
    }
    objectName: "renderCard_" + model.uid
    implicitHeight: 98

    // More than half of the card on screen asks for a fresher copy.
    VisibilityDetector {
        width: box.width
        height: box.height
        viewport: card.flickable
        onVisibilityReported: fraction => card.model.visibleFraction(fraction)
    }

    Item {
        id: box
        width: card.width
        height: 90
        clip: true
        Rectangle {
            objectName: "renderCardPlaceholder"
            anchors.fill: parent
            visible: !card.model.synced
            radius: 8
            color: Theme.withAlpha(Theme.cardBackground2, 0.2)
        }
        // Built once the render is synced (a Repeater: Qt 6.4's Loader refuses a component of a
        // Bound file).
        Repeater {
            model: card.model.synced ? 1 : 0
            delegate: SyncedRenderCard {
                anchors.fill: parent
                model: card.model
                onClicked: card.opened(card.model.peek)
            }
        }
    }
}
