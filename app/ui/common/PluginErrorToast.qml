import QtQuick
import QtQuick.Controls
import Vorlane.Common

// An add-on failure; "OPEN FULL ERROR" shows only when the add-on wrote its error to a file.
ToastCard {
    id: toast
    objectName: "pluginErrorToast"
    property string message
    property bool hasErrorFile: false
    signal closeClicked()
    signal openErrorFileClicked()
    horizontalInset: 24

    Column {
        width: parent.width
        Row {
            width: parent.width
            spacing: 10
            TintedIcon { path: Icons.errorOutline; size: 24; color: Theme.errorContainer; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "toastTitle"
                width: parent.width - 24 - 10 - closeButton.width - 10
                anchors.verticalCenter: parent.verticalCenter
                text: "Plugin Error"
                textFormat: Text.PlainText
                color: Theme.colorOnBackground
                font.pixelSize: Theme.titleMediumSize
            }
            ToastCloseButton {
                id: closeButton
                objectName: "toastClose"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: toast.closeClicked()
            }
        }
        Item { width: 1; height: 8 }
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
        Item { width: 1; height: 16; visible: toast.hasErrorFile }
        Button {
            objectName: "openFullErrorButton"
            visible: toast.hasErrorFile
            flat: true
            text: "OPEN FULL ERROR"
            // Flat buttons write their text in "windowText", and in "buttonText" while pressed.
            palette.windowText: Theme.colorOnSurfaceVariant
            palette.buttonText: Theme.colorOnSurfaceVariant
            onClicked: toast.openErrorFileClicked()
        }
    }
}
