import QtQuick
import Vorlane.Common

// The details of a failed version: its message, the cleaned stack trace, and a copy of both with
// the scene's identifiers; what it shows and copies is redacted, like every error dialog.
ModalRoute {
    id: route
    objectName: "errorDetailsDialog"
    property string title
    property string message
    property string stackTrace
    property string detailsHeader
    readonly property string shownMessage: ViewKit.redact(message)
    readonly property string shownTrace: ViewKit.shownTrace(stackTrace)

    function copyDetails() {
        ViewKit.copyToClipboard(ViewKit.redact(ViewKit.errorDetails(route.detailsHeader, route.title, route.message, route.stackTrace)))
        route.pop()
    }

    background: Rectangle { color: Theme.surface; radius: Theme.dialogRadius }
    contentItem: shownContent
    // Built at once, ids and all, and handed to the deferred contentItem.
    readonly property Item shownContent: Column {
        padding: 24
        spacing: 16
        width: body.width + 48
        Text {
            objectName: "dialogTitle"
            width: body.width
            text: route.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.colorOnBackground
            font.pixelSize: Theme.titleMediumSize
            font.weight: Font.DemiBold
        }
        Column {
            id: body
            width: Math.min(450, Math.max(buttons.implicitWidth, naturalTrace.implicitWidth, naturalMessage.implicitWidth + 16))
            spacing: 6
            Text { id: naturalMessage; visible: false; text: route.shownMessage; textFormat: Text.PlainText; font.pixelSize: 14 }
            Text { id: naturalTrace; visible: false; text: route.shownTrace; textFormat: Text.PlainText; font.family: Theme.monoFamily; font.pixelSize: Theme.labelSmallSize }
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
            TextEdit {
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
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 24
            spacing: 12
            DialogCancelButton { objectName: "cancelDetails"; label: "Cancel"; callback: function() { route.pop() } }
            DialogButton { objectName: "copyDetails"; label: "Copy to Clipboard"; callback: function() { route.copyDetails() } }
        }
    }
}
