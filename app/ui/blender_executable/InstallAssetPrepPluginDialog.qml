import QtQuick
import Vorlane.BlenderExecutable

PluginDialog {
    id: dialog
    objectName: "installAssetPrepPluginDialog"
    plugin: PluginDialogModel.AssetPrep
    title: "Blender Extension Required"
    actionLabel: "Auto Install"
    InstallSteps {
        showSteps: dialog.blenderUsable
        sentence: "Install the Vorlane Asset Preparation extension to enable Hub features."
        searchName: "Vorlane Asset Preparation"
        repositoryAddress: dialog.model.repositoryAddress
    }
}
