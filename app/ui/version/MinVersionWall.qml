import QtQuick
import Vorlane

// Covers the whole window when the installed build is no longer supported. Nothing on it can be
// clicked and nothing below can be reached.
Rectangle {
    id: wall
    objectName: "minVersionWall"
    property bool shown: false
    property string message
    visible: shown
    color: "#0D0D0D"

    MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons; onWheel: (w) => w.accepted = true }

    Column {
        anchors.centerIn: parent
        spacing: 32
        Image {
            objectName: "wallLogo"
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/qt/qml/Vorlane/assets/vectors/logo/vorlane_logo.svg"
            width: 110
            fillMode: Image.PreserveAspectFit
            sourceSize.width: 110
        }
        Text {
            objectName: "wallMessage"
            visible: wall.message.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, wall.width - 64)
            text: wall.message
            color: "white"
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
