pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.SceneFiles

// The files a Blender scene's version unpacked into its scene folder, one card under the other;
// empty for any other version.
Item {
    id: root
    objectName: "sceneFilesView"
    property string composableUid
    property real versionId: 0
    readonly property SceneFilesViewModel model: SceneFilesViewModel {
        composableUid: root.composableUid
        versionId: root.versionId
    }
    implicitHeight: cards.count > 0 ? column.implicitHeight + 32 : 0

    Column {
        id: column
        x: 24
        y: 16
        width: parent.width - 48
        spacing: 12
        Repeater {
            id: cards
            model: root.model.state.cards
            delegate: SceneFileCard {
                id: fileCard
                required property sceneFileCard modelData
                required property int index
                width: column.width
                key: modelData.key
                title: modelData.title
                description: modelData.description
                errorText: modelData.errorText
                file: modelData.file
                hasFile: modelData.hasFile
                onOpenRequested: root.model.open(index, fileCard)
                onOpenFolderRequested: root.model.openFolder(index, fileCard)
            }
        }
    }
}
