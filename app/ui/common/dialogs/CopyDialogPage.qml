import QtQuick
import Vorlane.Common

// Asks before copying: "Confirm" closes the dialog, copies the text and confirms with a toast.
DialogPage {
    id: page
    property string textToCopy
    property string kind
    property string copiedToast
    implicitHeight: 200

    Text {
        objectName: "dialogMessage"
        width: parent.width
        text: ViewKit.copyConsent(page.kind)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.colorOnBackground
        font.pixelSize: Theme.bodyMediumSize
    }
    buttons: [
        DialogCancelButton { objectName: "cancelButton"; callback: () => page.route.pop() },
        DialogButton {
            objectName: "confirmButton"
            label: "Confirm"
            callback: () => {
                const host = page.route.parent
                if (!page.route.pop(true)) return
                ViewKit.copyToClipboard(page.textToCopy)
                if (host) Toasts.spawnGeneralToast(host, page.copiedToast)
            }
        }
    ]
}
