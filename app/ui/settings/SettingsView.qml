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

    function openPluginDialog(name) {
        const components = { installLink: installLink, updateLink: updateLink,
                             installAssetPrep: installAssetPrep, updateAssetPrep: updateAssetPrep }
        return Dialogs.open(view, components[name])
    }
    function openStorageDialog(storage) {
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
            subtitle: view.model.hubVersion
        }
        SettingItem {
            objectName: "blenderExecutableRow"
            width: parent.width
            title: "Blender Executable"
            subtitle: view.model.blenderExecutable
            trailing: view.model.blenderVersion
            actionable: true
            onActivated: view.pathModel.choose(view)
        }
        SettingItem {
            objectName: "blenderAddonsPathRow"
            width: parent.width
            title: "Blender Addons Path"
            subtitle: view.model.addonsPath
        }
        SettingItem {
            objectName: "sceneLocationRow"
            width: parent.width
            title: "Default Scene Location"
            subtitle: view.model.sceneLocation
            actionable: true
            onActivated: view.sceneLocationModel.choose(view)
        }
        SettingItem {
            objectName: "linkPluginRow"
            width: parent.width
            title: "Link Plugin Version"
            subtitle: view.model.linkPlugin
            actionable: true
            onActivated: view.model.checkPlugin("link")
        }
        SettingItem {
            objectName: "assetPrepPluginRow"
            width: parent.width
            title: "Asset Prep Plugin Version"
            subtitle: view.model.assetPrepPlugin
            actionable: true
            onActivated: view.model.checkPlugin("assetPrep")
        }
        SettingItem {
            objectName: "depsStorageRow"
            width: parent.width
            title: "Dependencies Storage"
            subtitle: view.model.depsStorage
            actionable: true
            onActivated: view.openStorageDialog("deps")
        }
        SettingItem {
            objectName: "networkStorageRow"
            width: parent.width
            title: "Network Cache"
            subtitle: view.model.networkStorage
            actionable: true
            onActivated: view.openStorageDialog("network")
        }
    }
}
