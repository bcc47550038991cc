import QtQuick
import Vorlane.Common

// A failure with its title; stays until its close button is pressed.
ToastCard {
    id: toast
    objectName: "errorToast"
    property string title
    property string message
    signal closeClicked()

    Row {
        width: parent.width
        spacing: 10
        TintedIcon { path: Icons.errorOutline; size: 24; color: Theme.errorContainer; anchors.verticalCenter: parent.verticalCenter }
        Column {
            width: parent.width - 24 - 10 - closeButton.width - 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "toastTitle"
                width: parent.width
                text: toast.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colorOnBackground
                font.pixelSize: Theme.titleMediumSize
            }
            TextEdit {
                objectName: "toastMessage"
                width: parent.width
                text: toast.message
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.bodySmallColor
                selectionColor: Theme.primary
                font.pixelSize: Theme.bodySmallSize
            }
        }
        ToastCloseButton {
            id: closeButton
            objectName: "toastClose"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: toast.closeClicked()
        }
    }
}
