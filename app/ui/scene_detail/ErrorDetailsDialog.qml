import QtQuick
import Vorlane.Common

// The details of a failed version: its message, the cleaned stack trace, and a copy of both with
// the scene's identifiers; what it shows and copies is redacted, like every error dialog.
ErrorDialogFrame {
    id: route
    objectName: "errorDetailsDialog"
    property string title
    property string message
    property string stackTrace
    property string detailsHeader
    readonly property string shownMessage: ViewKit.shownError(message)
    readonly property string shownTrace: ViewKit.shownTrace(stackTrace)

    function copyDetails() {
        ViewKit.copyToClipboard(ViewKit.redact(ViewKit.errorDetails(route.detailsHeader, route.title, route.message, route.stackTrace)))
        route.pop()
    }

    heading: title
    bodyWidth: Math.min(450, Math.max(route.buttonsWidth, naturalTrace.implicitWidth, naturalMessage.implicitWidth + 16))
    messageSlot: [
        Text { id: naturalMessage; visible: false; text: route.shownMessage; textFormat: Text.PlainText; font.pixelSize: 14 },
        Text { id: naturalTrace; visible: false; text: route.shownTrace; textFormat: Text.PlainText; font.family: Theme.monoFamily; font.pixelSize: Theme.labelSmallSize },
        Rectangle {
            width: parent.width
            height: messageText.implicitHeight + 16
            radius: 8
            color: Theme.errorMessageBox
            Text {
                id: messageText
                objectName: "dialogMessage"
                x: 8
                y: 8
                width: parent.width - 16
                text: route.shownMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colorOnBackground
                font.pixelSize: 14
            }
        }
    ]
    detailsSlot: TextEdit {
        objectName: "dialogTrace"
        width: parent.width
        text: route.shownTrace
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        color: Theme.errorTraceText
        font.family: Theme.monoFamily
        font.pixelSize: Theme.labelSmallSize
    }
    buttonSlot: [
        DialogCancelButton { objectName: "cancelDetails"; label: "Cancel"; callback: function() { route.pop() } },
        DialogButton { objectName: "copyDetails"; label: "Copy to Clipboard"; callback: function() { route.copyDetails() } }
    ]
}
