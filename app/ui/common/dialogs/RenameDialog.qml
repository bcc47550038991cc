import QtQuick
import Vorlane.Common

// The rename action gets the new name and this dialog; the dialog closes once, whoever closes it.
ModalRoute {
    id: route
    objectName: "renameDialog"
    property string title
    property string message
    property string hint
    property var renameAction: null
    DialogFrame {
        initialPage: RenameDialogPage {
            route: route
            title: route.title
            message: route.message
            hint: route.hint
            renameAction: route.renameAction
        }
    }
}
