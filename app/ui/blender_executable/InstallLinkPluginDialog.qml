import QtQuick
import Vorlane.BlenderExecutable

PluginDialog {
    id: dialog
    objectName: "installLinkPluginDialog"
    plugin: PluginDialogModel.Link
    title: "Blender Extension Required"
    actionLabel: "Auto Install"
    InstallSteps {
        showSteps: dialog.blenderUsable
        sentence: "Install the Vorlane Link extension to enable Hub features."
        searchName: "Vorlane Link"
        repositoryAddress: dialog.model.repositoryAddress
    }
}
