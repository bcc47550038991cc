import QtQuick
import Vorlane.Common

// A take row's error: its title, its message, a copy of both with the take's id, and a retry
// when the row offers one. It shows them redacted; the copy dialog redacts what it copies.
ErrorDialogFrame {
    id: route
    objectName: "takeErrorDialog"
    property string title
    property string message
    property string copyableId
    property bool retryable: false
    signal retryRequested()
    readonly property string shownTitle: ViewKit.redact(title)
    readonly property string shownMessage: ViewKit.shownError(message)

    function copyFullError() {
        Dialogs.showCopyErrorDetailsDialog(route.parent as Item, route.copyableId + "\n" + route.title + "\n" + route.message, "Take")
    }
    function runRetry() {
        route.retryRequested()
        route.pop()
    }

    heading: "Take Error"
    bodyWidth: Math.min(450, Math.max(route.buttonsWidth, naturalTitle.implicitWidth, naturalMessage.implicitWidth))
    messageSlot: [
        Text { id: naturalTitle; visible: false; text: route.shownTitle; textFormat: Text.PlainText; font.pixelSize: 16 },
        Text { id: naturalMessage; visible: false; text: route.shownMessage; textFormat: Text.PlainText; font.pixelSize: 14 },
        PlainText {
            objectName: "takeErrorTitle"
            width: parent.width
            text: route.shownTitle
            wrapMode: Text.Wrap
            color: Theme.colorOnBackground
            font.pixelSize: 16
        }
    ]
    detailsSlot: PlainText {
        objectName: "takeErrorMessage"
        width: parent.width
        text: route.shownMessage
        wrapMode: Text.Wrap
        color: Theme.withAlpha(Theme.colorOnBackground, 0.5)
        font.pixelSize: 14
    }
    buttonSlot: [
        DialogCancelButton { objectName: "copyFullError"; label: "Copy Full Error"; callback: function() { route.copyFullError() } },
        DialogButton {
            objectName: "retryTakeError"
            visible: route.retryable
            label: "Retry"
            callback: function() { route.runRetry() }
        }
    ]
}
