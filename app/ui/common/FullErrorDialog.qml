import QtQuick
import QtQuick.Controls
import Vorlane

// An error with its add-on stack trace, sanitised and redacted; "Copy to Clipboard" hands the
// details to the copy dialog.
ModalRoute {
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

    background: Rectangle { color: Theme.surface; radius: 8 }
    contentItem: Column {
        id: body
        padding: 0
        Text {
            objectName: "dialogTitle"
            x: 24
            topPadding: 24
            width: Math.min(450, Math.max(messageBox.width, 200))
            text: route.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.colorOnBackground
            font.pixelSize: Theme.titleMediumSize
            font.weight: 600
        }
        Item { width: 1; height: 16 }
        Column {
            x: 24
            width: Math.min(450, Math.max(messageText.implicitWidth + 16, traceText.visible ? traceText.implicitWidth : 0))
            spacing: 6
            Rectangle {
                id: messageBox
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
                    text: ViewKit.redact(route.message)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.colorOnBackground
                    font.pixelSize: Theme.titleMediumSize
                }
            }
            TextEdit {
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
        }
        Item { width: 1; height: 24 }
        Row {
            x: 18
            rightPadding: 18
            bottomPadding: 18
            spacing: 12
            DialogCancelButton { objectName: "cancelButton"; callback: () => route.pop() }
            DialogButton { objectName: "copyButton"; label: "Copy to Clipboard"; callback: () => route.copyDetails() }
        }
    }
}
