pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The toasts of a window, stacked in its bottom-right corner over every page and dialog.
Popup {
    id: stack
    objectName: "toastStack"
    property ToastStackModel stackModel

    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    margins: 0
    background: null
    z: 1000
    width: Theme.toastWidth
    height: toastList.implicitHeight
    x: parent ? parent.width - width : 0
    y: parent ? parent.height - height : 0
    visible: stackModel && stackModel.count > 0
    enter: null
    exit: null

    // Newest last, at the bottom; the others move up.
    contentItem: shownContent
    // Built at once, ids and all, and handed to the deferred contentItem.
    readonly property Item shownContent: Column {
        id: toastList
        objectName: "toastList"
        add: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.toastAnimationMs / 2 }
                NumberAnimation { property: "x"; from: 60; to: 0; duration: Theme.toastAnimationMs / 2; easing.type: Easing.OutCubic }
            }
        }
        move: Transition {
            NumberAnimation { property: "y"; duration: 200; easing.type: Easing.OutCubic }
        }
        Repeater {
            model: stack.stackModel
            delegate: ComponentSlot {
                id: slot
                required property int handle
                required property int kind
                required property string title
                required property string message
                required property bool hasFullError
                width: stack.width
                sourceComponent: slot.kind === ToastStackModel.General ? generalToast : slot.kind === ToastStackModel.Plugin ? pluginToast
                               : slot.kind === ToastStackModel.AssetBuild ? assetBuildToast : errorToast
                Component {
                    id: generalToast
                    GeneralToast {
                        message: slot.message
                        onHoveringChanged: stack.stackModel.setHovered(slot.handle, hovering)
                        onCloseClicked: stack.stackModel.dismiss(slot.handle)
                    }
                }
                Component {
                    id: errorToast
                    ErrorToast {
                        title: slot.title
                        message: slot.message
                        onCloseClicked: stack.stackModel.dismiss(slot.handle)
                    }
                }
                Component {
                    id: pluginToast
                    PluginErrorToast {
                        message: slot.message
                        hasErrorFile: slot.hasFullError
                        onCloseClicked: stack.stackModel.dismiss(slot.handle)
                        onOpenErrorFileClicked: stack.stackModel.openErrorFile(slot.handle)
                    }
                }
                // Everything it needs is its own: the card that raised it may be gone.
                Component {
                    id: assetBuildToast
                    FullErrorToast {
                        objectName: "assetErrorToast"
                        topSpace: 12
                        title: slot.title
                        message: slot.message
                        hasFullError: slot.hasFullError
                        onCloseClicked: stack.stackModel.dismiss(slot.handle)
                        onOpenFullErrorClicked: {
                            const e = stack.stackModel.fullError(slot.handle)
                            Dialogs.showFullErrorDialog(slot, e.message, e.details, e.stackTrace, e.title)
                        }
                    }
                }
            }
        }
    }
}
