import QtQuick
import Vorlane.Common

// The top of a scene page: back, the scene's name, and the window's header indicators.
Item {
    id: root
    objectName: "sceneDetailHeader"
    property string sceneName
    // The indicators belong to the main window, which hands them in.
    property Component indicators: null
    signal back()
    implicitHeight: 72

    Row {
        x: 12
        y: 16
        height: parent.height - 30
        spacing: 8
        Item {
            objectName: "sceneDetailBack"
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            TintedIcon { x: 4; y: 4; path: Icons.chevronLeft; size: 32; color: Theme.colorOnBackground }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.back() }
        }
        PlainText {
            objectName: "sceneDetailTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: root.sceneName
            color: Theme.sceneHeaderTitle
            font.pixelSize: 20
            font.weight: Font.Medium
            elide: Text.ElideRight
            width: Math.min(implicitWidth, root.width - 12 - 56 - indicatorsLoader.width - 32)
        }
    }
    Loader {
        id: indicatorsLoader
        objectName: "sceneDetailIndicators"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 1
        sourceComponent: root.indicators
    }
}
