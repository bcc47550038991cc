import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.BlenderExecutable

// The frame of the add-on install and update dialogs: title, body and the actions the install
// state gives. While an install runs only a click outside closes it. A Blender no install can run
// in is named instead, with the way to choose another.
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
    readonly property bool blenderUsable: model.blenderProblem.length === 0
    readonly property BlenderPathModel pathModel: BlenderPathModel {}

    padding: 24
    background: Rectangle { color: Theme.surface; radius: Theme.dialogRadius }
    closePolicy: installState === PluginDialogModel.Installing ? Popup.CloseOnPressOutside : Popup.CloseOnPressOutside | Popup.CloseOnEscape

    Column {
        id: content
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
        PlainText {
            objectName: "blenderProblemText"
            visible: !dialog.blenderUsable
            width: Math.min(implicitWidth, 480)
            wrapMode: Text.Wrap
            text: dialog.model.blenderProblem
            color: Theme.error
            font.pixelSize: Theme.bodyMediumSize
        }
        Row {
            anchors.right: parent.right
            DialogButton {
                objectName: "setBlenderPathButton"
                visible: !dialog.blenderUsable
                label: "Set Blender Path"
                callback: () => dialog.pathModel.choose(content)
            }
            DialogButton {
                objectName: "actionButton"
                visible: dialog.blenderUsable
                label: dialog.installState === PluginDialogModel.Idle ? dialog.actionLabel
                     : dialog.installState === PluginDialogModel.Installing ? "Installing..." : "Error"
                callback: dialog.installState === PluginDialogModel.Installing ? (() => {}) : (() => dialog.model.install())
            }
            Item { width: 8; height: 1; visible: copyButton.visible }
            ToolButton {
                id: copyButton
                objectName: "copyErrorButton"
                visible: dialog.blenderUsable && dialog.installState === PluginDialogModel.Failed
                implicitWidth: 36
                implicitHeight: 36
                contentItem: Item { TintedIcon { anchors.centerIn: parent; path: Icons.contentCopy; size: 18 } }
                background: Rectangle {
                    radius: 8
                    color: Theme.tertiary
                    opacity: copyButton.down ? 1 : copyButton.hovered ? 0.6 : 0
                }
                // The error's copy says nothing: only the address copy has a toast.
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
