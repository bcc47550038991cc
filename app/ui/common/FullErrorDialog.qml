import QtQuick
import Vorlane.Common

// An error with its add-on stack trace, sanitised and redacted; "Copy to Clipboard" hands the
// details to the copy dialog.
ErrorDialogFrame {
    id: route
    objectName: "fullErrorDialog"
    property string title
    property string message
    property string identifiers
    property string stackTrace
    readonly property string shownTrace: ViewKit.shownTrace(stackTrace)

    function copyDetails() {
        const host = route.parent
        const details = ViewKit.errorDetails(route.identifiers, route.title, route.message, route.stackTrace)
        // Close this dialog first: opened above it, the copy dialog would keep it from closing.
        if (!route.pop()) return
        Dialogs.showCopyErrorDetailsDialog(host, details, "Error")
    }

    readonly property string shownMessage: ViewKit.shownError(message)
    heading: title
    // At most 450 wide: as wide as the message or the trace needs, no narrower than the buttons.
    bodyWidth: Math.max(route.buttonsWidth + 36 - 48,
        Math.min(450, Math.max(naturalMessage.implicitWidth + 16, traceText.visible ? naturalTrace.implicitWidth : 0)))
    buttonsGap: 24
    buttonsMargin: 18

    messageSlot: [
        Text { id: naturalMessage; visible: false; text: route.shownMessage; textFormat: Text.PlainText; font.pixelSize: Theme.titleMediumSize },
        Text { id: naturalTrace; visible: false; text: route.shownTrace; textFormat: Text.PlainText; font.family: Theme.monoFamily; font.pixelSize: Theme.labelSmallSize },
        Rectangle {
            width: parent.width
            height: messageText.height + 16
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
                font.pixelSize: Theme.titleMediumSize
            }
        }
    ]
    detailsSlot: TextEdit {
        id: traceText
        objectName: "dialogTrace"
        visible: route.stackTrace.length > 0
        width: parent.width
        text: route.shownTrace
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        color: Theme.errorTraceText
        selectionColor: Theme.primary
        font.family: Theme.monoFamily
        font.pixelSize: Theme.labelSmallSize
    }
    buttonSlot: [
        DialogCancelButton { objectName: "cancelButton"; callback: () => route.pop() },
        DialogButton { objectName: "copyButton"; label: "Copy to Clipboard"; callback: () => route.copyDetails() }
    ]
}
