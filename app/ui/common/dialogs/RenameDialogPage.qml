import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The field starts empty with the current name as its hint; "Rename" (or Enter) needs a name, not
// blanks alone, hands it to the action without the blanks around it and closes the dialog.
Item {
    id: page
    objectName: "renameDialogPage"
    property var route
    property string title
    property string message
    property string hint
    property var renameAction: null
    readonly property string typed: field.text
    readonly property string name: Dialogs.renameName(typed)
    implicitWidth: 350
    implicitHeight: column.implicitHeight

    function rename() {
        if (page.name.length === 0) return
        const text = page.name
        const run = page.renameAction
        if (typeof run === "function") run(text, page.route)
        page.route.pop(text)
    }

    Column {
        id: column
        width: parent.width
        topPadding: 18
        bottomPadding: 18
        spacing: 0
        Text {
            objectName: "dialogTitle"
            x: 18
            width: parent.width - 36
            text: page.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.colorOnBackground
            font.pixelSize: Theme.titleMediumSize
            font.weight: 600
        }
        Item { width: 1; height: 18 }
        Text {
            objectName: "dialogMessage"
            x: 18
            width: parent.width - 36
            text: page.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.colorOnBackground
            font.pixelSize: Theme.bodyMediumSize
        }
        Item { width: 1; height: 16 }
        Rectangle {
            x: 12
            width: parent.width - 24
            height: field.implicitHeight
            radius: 8
            color: Theme.tertiary
            TextField {
                id: field
                objectName: "renameField"
                anchors.fill: parent
                focus: true
                placeholderText: page.hint
                placeholderTextColor: Theme.inputPlaceholder
                color: Theme.colorOnBackground
                font.pixelSize: Theme.bodyLargeSize
                font.weight: Theme.bodyLargeWeight
                leftPadding: 16
                rightPadding: 16
                topPadding: 12
                bottomPadding: 12
                background: null
                selectByMouse: true
                onAccepted: page.rename()
                Component.onCompleted: forceActiveFocus()
            }
        }
        Item { width: 1; height: 16 }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 18
            spacing: 12
            DialogCancelButton { objectName: "cancelButton"; callback: () => page.route.pop() }
            DialogButton {
                objectName: "renameButton"
                label: "Rename"
                callback: page.name.length > 0 ? () => page.rename() : null
            }
        }
    }
}
