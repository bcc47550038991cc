import QtQuick
import QtQuick.Controls
import Vorlane.Common

// "Manual" answers 1, "Auto" 0; closing it any other way answers -1, which the holder takes as
// Auto.
ModalRoute {
    id: dialog
    objectName: "setBlenderPathDialog"
    signal answered(int answer)
    property bool hasAnswered: false
    padding: 24
    background: Rectangle { color: Theme.surface; radius: Theme.dialogRadius }
    onClosed: if (!hasAnswered) answered(-1)

    function answer(a) { hasAnswered = true; answered(a); close() }

    contentItem: Column {
        spacing: 24
        PlainText {
            text: "Set Blender Path"
            color: Theme.colorOnSurface
            font.pixelSize: Theme.titleMediumSize
            font.weight: 600
        }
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
