import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Credits

// Asks for the e-mail address the checkout sends the receipt to; closes with it, or with
// nothing on Cancel. A wrong address keeps it open with an error toast.
Popup {
    id: route
    objectName: "emailPrompt"
    property BuyCreditsModel model
    property var result
    property bool closing: false
    signal finished(var result)
    function pop(value) { return Dialogs.closeRoute(route, value) }
    function confirm() {
        const problem = route.model ? route.model.emailError(field.text) : ""
        if (problem !== "") {
            Toasts.showErrorMessageDialog(route.contentItem, problem, "Invalid Email")
            return
        }
        route.pop(field.text.trim())
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: 320
    padding: 20
    onAboutToHide: closing = true
    background: Rectangle { color: Theme.surface; radius: Theme.dialogRadius }
    contentItem: shownContent
    // Built at once, ids and all, and handed to the deferred contentItem.
    readonly property Item shownContent: Column {
        spacing: 14
        PlainText {
            text: "Enter Email Address"
            color: Theme.colorOnBackground
            font.pixelSize: Theme.titleMediumSize
            font.weight: Theme.titleMediumWeight
        }
        TextField {
            id: field
            objectName: "emailField"
            width: parent.width
            text: ""
            placeholderText: "Enter your email"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText
            focus: true
            onAccepted: route.confirm()
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            AccentButton {
                objectName: "emailCancel"
                label: "Cancel"
                secondary: true
                callback: () => route.pop(null)
            }
            AccentButton {
                objectName: "emailConfirm"
                label: "Confirm"
                callback: () => route.confirm()
            }
        }
    }
}
