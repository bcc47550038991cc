import QtQuick
import Vorlane

CopyDialogPage {
    objectName: "copyUidPage"
    title: "Copy UID"
    copiedToast: "UID Copied to Clipboard"
}
