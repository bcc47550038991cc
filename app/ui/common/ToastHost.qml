import QtQuick
import QtQuick.Controls
import Vorlane.Common

// Every toast of the application: bottom-right, 400 wide, no outer margin.
Item {
    id: host
    objectName: "toastHost"
    anchors.fill: parent
    z: 1000

    function show(message, durationMs) {
        toastText.text = message
        toast.shown = true
        hideTimer.interval = durationMs || 4000
        hideTimer.restart()
    }

    Timer { id: hideTimer; onTriggered: toast.shown = false }

    Rectangle {
        id: toast
        objectName: "toast"
        property bool shown: false
        width: Theme.toastWidth
        height: toastText.implicitHeight + 32
        anchors.right: parent.right
        y: shown ? parent.height - height : parent.height
        opacity: shown ? 1 : 0
        visible: opacity > 0
        color: Theme.surfaceVariant
        border.color: Theme.dividerGlass15
        radius: Theme.borderRadius
        Behavior on y { NumberAnimation { duration: Theme.toastAnimationMs; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: Theme.toastAnimationMs } }

        PlainText {
            id: toastText
            anchors.fill: parent
            anchors.margins: 16
            color: Theme.colorOnBackground
            font.pixelSize: Theme.bodyMediumSize
            wrapMode: Text.Wrap
        }
    }
}
