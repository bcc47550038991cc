import QtQuick
import Vorlane.Common

ModalRoute {
    id: route
    objectName: "confirmationDialog"
    property string title
    property string message
    property var confirmAction: null
    // Set by the action while its request runs: "Confirm" is inactive meanwhile.
    property bool busy: false
    property int messageAlignment: Text.AlignLeft
    DialogFrame {
        initialPage: ConfirmationDialogPage {
            route: route
            title: route.title
            richMessage: route.message
            confirmAction: route.confirmAction
            busy: route.busy
            messageAlignment: route.messageAlignment
        }
    }
}
