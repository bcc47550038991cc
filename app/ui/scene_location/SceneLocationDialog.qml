import QtQuick
import QtQuick.Controls
import Vorlane.Common

// "Manual" answers 1, "Auto" 0; closing it any other way answers -1 (no change). Shown like the
// other alert dialogs, over the barrier.
ModalRoute {
    id: dialog
    objectName: "sceneLocationDialog"
    signal answered(int answer)
    property bool hasAnswered: false
    padding: 24
    background: Rectangle { color: Theme.surface; radius: Theme.dialogRadius }
    onClosed: if (!hasAnswered) answered(-1)

    function answer(a) { hasAnswered = true; answered(a); close() }

    contentItem: Column {
        spacing: 24
        PlainText {
            text: "Set Default Scene Location"
            color: Theme.colorOnSurface
            font.pixelSize: Theme.titleMediumSize
            font.weight: Theme.titleMediumWeight
        }
        // Flat buttons write their text in "windowText", and in "buttonText" while pressed.
        Row {
            anchors.right: parent.right
            spacing: 8
            Button {
                objectName: "manualButton"; text: "Manual"; flat: true; onClicked: dialog.answer(1)
                palette.windowText: Theme.primary; palette.buttonText: Theme.primary
            }
            Button {
                objectName: "autoButton"; text: "Auto"; flat: true; onClicked: dialog.answer(0)
                palette.windowText: Theme.primary; palette.buttonText: Theme.primary
            }
        }
    }
}
