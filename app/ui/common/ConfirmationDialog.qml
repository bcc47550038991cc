import QtQuick
import Vorlane.Common

ModalRoute {
    id: route
    objectName: "confirmationDialog"
    property string title
    property string message
    property var confirmAction: null
    DialogFrame {
        initialPage: ConfirmationDialogPage {
            route: route
            title: route.title
            richMessage: route.message
            confirmAction: route.confirmAction
        }
    }
}
