import QtQuick
import Vorlane.Common

// What it copies is redacted: error details travel further than the screen.
CopyDialogPage {
    id: page
    objectName: "copyErrorDetailsPage"
    property string details
    title: "Copy Error Details"
    copiedToast: "Error Details Copied to Clipboard"
    textToCopy: ViewKit.redact(details)
}
