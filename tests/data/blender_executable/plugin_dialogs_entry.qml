import QtQuick
import Vorlane.Common
import Vorlane.BlenderExecutable

// Where the settings tab opens the add-on dialogs and the Set Blender Path dialog.
Item {
    id: entry
    BlenderPathModel { id: pathModel }
    Component { id: installLink; InstallLinkPluginDialog {} }
    Component { id: updateLink; UpdateLinkPluginDialog {} }
    Component { id: installAssetPrep; InstallAssetPrepPluginDialog {} }
    Component { id: updateAssetPrep; UpdateAssetPrepPluginDialog {} }
    function openDialog(name) {
        const components = { installLink: installLink, updateLink: updateLink,
                             installAssetPrep: installAssetPrep, updateAssetPrep: updateAssetPrep }
        return Dialogs.open(entry, components[name])
    }
    function chooseBlenderPath() { pathModel.choose(entry) }
}
