import QtQuick
import Vorlane.Common
import Vorlane.BlenderExecutable

PluginDialog {
    id: dialog
    objectName: "updateLinkPluginDialog"
    plugin: PluginDialogModel.Link
    title: "Link Extension Outdated"
    actionLabel: "Auto Update"
    PlainText {
        width: dialog.parent ? dialog.parent.width / 1.5 : 400
        wrapMode: Text.Wrap
        text: "The Vorlane Link extension in Blender is outdated. Please update it to the latest version to enable Hub features from Blender."
        color: Theme.colorOnSurface
        font.pixelSize: Theme.bodyMediumSize
        font.bold: true
    }
}
