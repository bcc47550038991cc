import QtQuick
import Vorlane.Common

// "Confirm" runs the action, with this page's dialog, and leaves closing to it: the action closes
// the dialog when its work is done. The message is rich text: callers escape names put into it
// (ViewKit.withName).
DialogPage {
    id: page
    objectName: "confirmationDialogPage"
    property string richMessage
    property var confirmAction: null
    property bool busy: false
    property int messageAlignment: Text.AlignLeft
    implicitHeight: 190

    Text {
        objectName: "dialogMessage"
        width: parent.width
        height: 60
        text: page.richMessage
        textFormat: Text.StyledText
        horizontalAlignment: page.messageAlignment
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        color: Theme.colorOnBackground
        font.pixelSize: Theme.bodyMediumSize
    }
    buttons: [
        DialogCancelButton { objectName: "cancelButton"; callback: () => page.route.pop() },
        DialogButton {
            objectName: "confirmButton"
            label: "Confirm"
            callback: !page.busy && typeof page.confirmAction === "function" ? () => page.confirmAction(page.route) : null
        }
    ]
}
