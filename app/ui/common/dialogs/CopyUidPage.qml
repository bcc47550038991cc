import QtQuick
import Vorlane.Common

CopyDialogPage {
    objectName: "copyUidPage"
    title: "Copy UID"
    copiedToast: "UID Copied to Clipboard"
}
