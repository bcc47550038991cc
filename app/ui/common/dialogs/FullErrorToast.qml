import QtQuick
import QtQuick.Controls
import Vorlane.Common

// A failure under its heading, whose "OPEN FULL ERROR" shows more of it than a toast can. Stays
// until its close button is pressed.
ToastCard {
    id: toast
    objectName: "fullErrorToast"
    property string title
    property string message
    property bool hasFullError: false
    signal closeClicked()
    signal openFullErrorClicked()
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
                text: toast.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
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
        Item { width: 1; height: 16; visible: toast.hasFullError }
        Button {
            id: openButton
            objectName: "openFullErrorButton"
            visible: toast.hasFullError
            flat: true
            text: "OPEN FULL ERROR"
            contentItem: PlainText {
                text: openButton.text
                color: Theme.colorOnSurfaceVariant
                font: openButton.font
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: toast.openFullErrorClicked()
        }
    }
}
