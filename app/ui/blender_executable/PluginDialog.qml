import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.BlenderExecutable

// The frame of the add-on install and update dialogs: title, body and the actions the install
// state gives. While an install runs only a click outside closes it.
ModalRoute {
    id: dialog
    property int plugin: PluginDialogModel.Link
    property string title
    property string actionLabel: "Auto Install"
    default property alias body: bodySlot.data
    readonly property PluginDialogModel model: PluginDialogModel {
        plugin: dialog.plugin
        onInstalled: dialog.pop()
    }
    readonly property int installState: model.installState

    padding: 24
    background: Rectangle { color: Theme.surface; radius: Theme.dialogRadius }
    closePolicy: installState === PluginDialogModel.Installing ? Popup.CloseOnPressOutside : Popup.CloseOnPressOutside | Popup.CloseOnEscape

    Column {
        spacing: 24
        PlainText {
            objectName: "dialogTitle"
            text: dialog.title
            color: Theme.colorOnSurface
            font.pixelSize: Theme.titleMediumSize
            font.weight: 600
        }
        Item {
            id: bodySlot
            width: childrenRect.width
            height: childrenRect.height
        }
        Row {
            anchors.right: parent.right
            DialogButton {
                objectName: "actionButton"
                label: dialog.installState === PluginDialogModel.Idle ? dialog.actionLabel
                     : dialog.installState === PluginDialogModel.Installing ? "Installing..." : "Error"
                callback: dialog.installState === PluginDialogModel.Installing ? (() => {}) : (() => dialog.model.install())
            }
            Item { width: 8; height: 1; visible: dialog.installState === PluginDialogModel.Failed }
            ToolButton {
                id: copyButton
                objectName: "copyErrorButton"
                visible: dialog.installState === PluginDialogModel.Failed
                implicitWidth: 36
                implicitHeight: 36
                contentItem: Item { TintedIcon { anchors.centerIn: parent; path: Icons.contentCopy; size: 18 } }
                background: Rectangle {
                    radius: 8
                    color: Theme.tertiary
                    opacity: copyButton.down ? 1 : copyButton.hovered ? 0.6 : 0
                }
                onClicked: ViewKit.copyToClipboard(dialog.model.errorText())
            }
            Item { width: 16; height: 1 }
            DialogCancelButton {
                objectName: "dismissButton"
                label: "Dismiss"
                callback: () => { if (dialog.installState !== PluginDialogModel.Installing) dialog.pop() }
            }
        }
    }
}
