import QtQuick
import Vorlane.Common

DialogPage {
    id: page
    objectName: "sseReconnectPage"
    title: "Network Error"
    Text {
        objectName: "dialogMessage"
        width: parent.width
        text: "Failed to connect to Vorlane update stream. You'll be unable to receive progress updates."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.colorOnBackground
        font.pixelSize: Theme.bodyMediumSize
    }
    buttons: [
        DialogButton { objectName: "confirmButton"; label: "Confirm"; callback: () => page.route.pop() }
    ]
}
