import QtQuick
import QtQuick.Controls
import Vorlane.Flatland
import Vorlane.Scenes

// The Scenes tab's own navigator: scene pages open inside it; a re-tap of "Scenes" returns to
// its first page.
StackView {
    id: navigator
    objectName: "scenesTab"
    required property FlatlandModel model
    readonly property ScenesTabModel popCount: ScenesTabModel {
        onPopRequested: navigator.pop(null)
    }
    clip: true
    initialItem: ScenesTabRoot {
        onOpenScene: composableId => navigator.openScene(composableId)
    }
    // A scene page over the list.
    function openScene(composableId) { return navigator.push(sceneDetail, { composableId: composableId }) }
    Component { id: sceneDetail; SceneDetailStandIn {} }
}
