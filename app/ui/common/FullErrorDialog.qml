import QtQuick
import Vorlane.Common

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

    readonly property string shownMessage: ViewKit.redact(message)
    // At most 450 wide: as wide as the message or the trace needs, no narrower than the buttons.
    readonly property real bodyWidth: Math.max(buttons.implicitWidth + 36 - 48,
        Math.min(450, Math.max(naturalMessage.implicitWidth + 16, traceText.visible ? naturalTrace.implicitWidth : 0)))

    Text { id: naturalMessage; visible: false; text: route.shownMessage; textFormat: Text.PlainText; font.pixelSize: Theme.titleMediumSize }
    Text { id: naturalTrace; visible: false; text: route.shownTrace; textFormat: Text.PlainText; font.family: Theme.monoFamily; font.pixelSize: Theme.labelSmallSize }

    background: Rectangle { color: Theme.surface; radius: 8 }
    contentItem: shownContent
    // Built at once, ids and all, and handed to the deferred contentItem.
    readonly property Item shownContent: Item {
        implicitWidth: route.bodyWidth + 48
        implicitHeight: 24 + body.implicitHeight + 24 + buttons.implicitHeight + 18
        Column {
            id: body
            x: 24
            y: 24
            width: route.bodyWidth
            Text {
                objectName: "dialogTitle"
                width: parent.width
                text: route.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colorOnBackground
                font.pixelSize: Theme.titleMediumSize
                font.weight: 600
            }
            Item { width: 1; height: 16 }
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
            Item { width: 1; height: 6 }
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
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 18
            anchors.bottomMargin: 18
            spacing: 12
            DialogCancelButton { objectName: "cancelButton"; callback: () => route.pop() }
            DialogButton { objectName: "copyButton"; label: "Copy to Clipboard"; callback: () => route.copyDetails() }
        }
    }
}
