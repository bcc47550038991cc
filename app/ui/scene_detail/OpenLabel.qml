import QtQuick
import Vorlane.Common

// A rounded label in a dimmed text; tappable only when given an action.
Rectangle {
    id: root
    objectName: "openLabel"
    property string text
    property var action: null
    implicitWidth: label.implicitWidth + 28
    implicitHeight: 30
    radius: 8
    color: Theme.sceneButtonFill
    PlainText {
        id: label
        objectName: "openLabelText"
        anchors.centerIn: parent
        text: root.text
        color: Theme.withAlpha(Theme.colorOnSurface, 0.5)
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }
    MouseArea {
        anchors.fill: parent
        enabled: typeof root.action === "function"
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: { const run = root.action; if (typeof run === "function") run() }
    }
}
