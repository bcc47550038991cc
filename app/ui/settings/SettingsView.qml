import QtQuick
import Vorlane.Common
import Vorlane.BlenderExecutable
import Vorlane.SceneLocation
import Vorlane.Settings

// The rows; each showing of the page probes both add-ons and measures both caches again.
Flickable {
    id: view
    objectName: "settingsView"
    contentHeight: rows.height
    clip: true
    readonly property SettingsTabModel model: SettingsTabModel {
        onPluginDialogRequested: dialog => view.openPluginDialog(dialog)
    }
    onVisibleChanged: if (visible) model.entered()
    Component.onCompleted: if (visible) model.entered()

    readonly property BlenderPathModel pathModel: BlenderPathModel {}
    readonly property SceneLocationModel sceneLocationModel: SceneLocationModel {}
    Component { id: installLink; InstallLinkPluginDialog {} }
    Component { id: updateLink; UpdateLinkPluginDialog {} }
    Component { id: installAssetPrep; InstallAssetPrepPluginDialog {} }
    Component { id: updateAssetPrep; UpdateAssetPrepPluginDialog {} }
    Component { id: storageDialog; StorageClearDialog {} }

    function openPluginDialog(dialog: int) {
        const component = dialog === SettingsTabModel.InstallLink ? installLink
                        : dialog === SettingsTabModel.UpdateLink ? updateLink
                        : dialog === SettingsTabModel.InstallAssetPrep ? installAssetPrep : updateAssetPrep
        return Dialogs.open(view, component)
    }
    function openStorageDialog(storage: int) {
        // The dialog is made outside this file's context: it is handed what it observes.
        return Dialogs.open(view, storageDialog, { storage: storage, model: view.model })
    }

    Column {
        id: rows
        width: view.width
        SettingItem {
            objectName: "hubVersionRow"
            width: parent.width
            title: "Hub Version"
            subtitle: view.model.state.hubVersion
        }
        SettingItem {
            objectName: "blenderExecutableRow"
            width: parent.width
            title: "Blender Executable"
            subtitle: view.model.state.blenderExecutable
            trailing: view.model.state.blenderVersion
            note: view.model.state.blenderProblem
            actionable: true
            onActivated: view.pathModel.choose(view)
        }
        SettingItem {
            objectName: "blenderAddonsPathRow"
            width: parent.width
            title: "Blender Addons Path"
            subtitle: view.model.state.addonsPath
        }
        SettingItem {
            objectName: "sceneLocationRow"
            width: parent.width
            title: "Default Scene Location"
            subtitle: view.model.state.sceneLocation
            actionable: true
            onActivated: view.sceneLocationModel.choose(view)
        }
        SettingItem {
            objectName: "linkPluginRow"
            width: parent.width
            title: "Link Plugin Version"
            subtitle: view.model.state.linkPlugin
            actionable: true
            onActivated: view.model.checkPlugin(PluginDialogModel.Link)
        }
        SettingItem {
            objectName: "assetPrepPluginRow"
            width: parent.width
            title: "Asset Prep Plugin Version"
            subtitle: view.model.state.assetPrepPlugin
            actionable: true
            onActivated: view.model.checkPlugin(PluginDialogModel.AssetPrep)
        }
        SettingItem {
            objectName: "depsStorageRow"
            width: parent.width
            title: "Dependencies Storage"
            subtitle: view.model.state.depsStorage
            actionable: true
            onActivated: view.openStorageDialog(SettingsTabModel.Deps)
        }
        SettingItem {
            objectName: "networkStorageRow"
            width: parent.width
            title: "Network Cache"
            subtitle: view.model.state.networkStorage
            actionable: true
            onActivated: view.openStorageDialog(SettingsTabModel.Network)
        }
    }
}
