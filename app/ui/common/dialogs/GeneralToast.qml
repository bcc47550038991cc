import QtQuick
import Vorlane.Common

// A notice that closes by itself; its close button shows while the pointer rests on it.
ToastCard {
    id: toast
    objectName: "generalToast"
    property string message
    signal closeClicked()

    Row {
        width: parent.width
        spacing: 10
        TintedIcon { path: Icons.infoOutline; size: 24; color: Theme.secondary; anchors.verticalCenter: parent.verticalCenter }
        Text {
            objectName: "toastMessage"
            width: parent.width - 24 - 10 - closeButton.width - 10
            anchors.verticalCenter: parent.verticalCenter
            text: toast.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.bodySmallColor
            font.pixelSize: Theme.bodySmallSize
        }
        ToastCloseButton {
            id: closeButton
            objectName: "toastClose"
            anchors.verticalCenter: parent.verticalCenter
            opacity: toast.hovering ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 180 } }
            onClicked: toast.closeClicked()
        }
    }
}
