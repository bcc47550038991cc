import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Flatland
import Vorlane.ScenesTab

// The Scenes tab's own navigator: scene pages open inside it; a re-tap of "Scenes" returns to
// its first page. The scene page, named by type, loads when the first scene opens.
StackView {
    id: navigator
    objectName: "scenesTab"
    required property FlatlandModel model
    readonly property ScenesTabModel popCount: ScenesTabModel {
        onPopRequested: navigator.pop(null)
    }
    clip: true
    initialItem: ScenesTabRoot {
        onOpenScene: (composableId, peek) => navigator.openSceneWith(composableId, peek)
    }
    // A scene page over the list.
    function openScene(composableId) { return openSceneWith(composableId, {}) }
    // `peek` may add composableUid, sceneName, updatedAt and versionPeeks.
    function openSceneWith(composableId, peek) {
        const props = Object.assign({ composableId: composableId, indicators: indicators.component() }, peek || {})
        return navigator.push(sceneDetail.component(), props)
    }
    ModuleType { id: sceneDetail; module: "Vorlane.SceneDetail"; type: "SceneDetail" }
    ModuleType { id: indicators; module: "Vorlane.Flatland"; type: "HeaderIndicators" }
}
