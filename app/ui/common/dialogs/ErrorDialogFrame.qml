import QtQuick
import Vorlane.Common

// The shell of the error dialogs: a heading, the message, its details 6 below, and the buttons at
// the bottom right, all as wide as the dialog's body. The dialog fills the slots and sets the body
// width; what it shows and copies is its own.
ModalRoute {
    id: frame
    property string heading
    property real bodyWidth
    property alias messageSlot: messageColumn.data
    property alias detailsSlot: detailsColumn.data
    property alias buttonSlot: buttonRow.data
    readonly property alias buttonsWidth: buttonRow.implicitWidth
    // Space above the buttons, and their margin to the right and below.
    property real buttonsGap: 16
    property real buttonsMargin: 24

    background: Rectangle { color: Theme.surface; radius: Theme.dialogRadius }
    contentItem: shownContent
    // Built at once, ids and all, and handed to the deferred contentItem.
    readonly property Item shownContent: Column {
        padding: 24
        bottomPadding: frame.buttonsMargin
        width: frame.bodyWidth + 48
        PlainText {
            objectName: "dialogTitle"
            width: frame.bodyWidth
            text: frame.heading
            wrapMode: Text.Wrap
            color: Theme.colorOnBackground
            font.pixelSize: Theme.titleMediumSize
            font.weight: Font.DemiBold
        }
        Item { width: 1; height: 16 }
        Column { id: messageColumn; width: frame.bodyWidth }
        Item { width: 1; height: 6 }
        Column { id: detailsColumn; width: frame.bodyWidth }
        Item { width: 1; height: frame.buttonsGap }
        Row {
            id: buttonRow
            anchors.right: parent.right
            anchors.rightMargin: frame.buttonsMargin
            spacing: 12
        }
    }
}
