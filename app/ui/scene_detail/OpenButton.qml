import QtQuick
import Vorlane.Common
import Vorlane.SceneDetail

// Opens the shown version in Blender, and follows the launch until Blender has closed again.
Item {
    id: root
    objectName: "openButton"
    property real composableId: 0
    property string composableUid
    property real versionId: 0
    readonly property OpenButtonModel model: OpenButtonModel {
        composableId: root.composableId
        composableUid: root.composableUid
        versionId: root.versionId
        context: root
    }
    readonly property int control: model.state.control
    implicitWidth: control === OpenButtonKinds.Open ? openControl.implicitWidth
                 : control === OpenButtonKinds.PluginNotInitialised ? notInitialised.implicitWidth
                 : control === OpenButtonKinds.Nothing ? 0 : label.implicitWidth
    implicitHeight: control === OpenButtonKinds.Nothing ? 0 : 30

    OpenLabel {
        id: label
        visible: root.control === OpenButtonKinds.InvalidBlenderVersion || root.control === OpenButtonKinds.Opening
                 || root.control === OpenButtonKinds.Opened
        text: root.control === OpenButtonKinds.InvalidBlenderVersion ? "Invalid Blender Version"
            : root.control === OpenButtonKinds.Opened ? "Opened" : "Opening..."
        action: root.control === OpenButtonKinds.InvalidBlenderVersion ? root.model.explainInvalidVersion : null
    }
    Row {
        id: notInitialised
        objectName: "pluginNotInitialised"
        visible: root.control === OpenButtonKinds.PluginNotInitialised
        height: 30
        spacing: 4
        TintedIcon { anchors.verticalCenter: parent.verticalCenter; path: Icons.exclamationCircle; size: 16; color: Theme.sceneErrorRed }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: "Plugin is not initialised"
            color: Theme.colorOnSurface
            font.pixelSize: 14
        }
    }
    HeaderButton {
        id: openControl
        objectName: "openControl"
        visible: root.control === OpenButtonKinds.Open
        label: "Open"
        primary: true
        tooltip: "Open the scene in blender"
        action: root.model.open
    }
}
