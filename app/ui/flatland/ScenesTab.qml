import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Flatland

// The Scenes tab's own navigator: scene pages open inside it; a re-tap of "Scenes" returns to
// its first page.
StackView {
    id: navigator
    objectName: "scenesTab"
    required property FlatlandModel model
    readonly property ScenesTabModel popCount: ScenesTabModel {}
    clip: true
    initialItem: ScenesTabRootStandIn { model: navigator.model }
    Connections {
        target: navigator.popCount
        function onPopRequested() { navigator.pop(null) }
    }
    // A scene page over the list.
    function openScene(composableId) { return navigator.push(sceneDetail, { composableId: composableId }) }
    Component { id: sceneDetail; SceneDetailStandIn {} }
}
