import QtQuick
import QtQuick.Controls
import Vorlane.Common

// "Error" after a red mark; a click opens the "Take Error" dialog with the full text to copy and,
// when given, a retry.
AbstractButton {
    id: mark
    objectName: "takeErrorIcon"
    property string title
    property string message
    property string copyableId
    property bool retryable: false
    signal retry()

    padding: 8
    hoverEnabled: true
    contentItem: Row {
        spacing: 8
        TintedIcon {
            anchors.verticalCenter: parent.verticalCenter
            size: 16
            color: Theme.sceneErrorRed
            path: "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-2h2v2zm0-4h-2V7h2v6z"
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: "Error"
            color: Theme.colorOnBackground
            font.pixelSize: 12
        }
    }
    background: Rectangle {
        radius: 8
        color: mark.hovered ? Theme.quaternaryFill : "transparent"
    }
    onClicked: mark.openDialog()

    function openDialog() {
        const dialog = Dialogs.open(mark, dialogComponent, { title: mark.title, message: mark.message,
                                                             copyableId: mark.copyableId, retryable: mark.retryable })
        const shown = dialog as TakeErrorDialog
        if (shown) shown.retryRequested.connect(mark.retry)
        return dialog
    }
    Component {
        id: dialogComponent
        TakeErrorDialog {}
    }
}
