import QtQuick
import Vorlane.Common

// Covers the whole window when the installed build is no longer supported. Nothing on it can be
// clicked and nothing below can be reached.
Rectangle {
    id: wall
    objectName: "minVersionWall"
    property bool shown: false
    property string message
    visible: shown
    color: Theme.minVersionWallBackground

    MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons; onWheel: (w) => w.accepted = true }

    // Made while the wall shows: a start that never shows it decodes no picture and lays out no
    // text (which loads the fonts) before its first frame.
    Loader {
        id: content
        anchors.centerIn: parent
        active: wall.shown
        sourceComponent: Column {
            id: column
            property string message
            property real widest
            spacing: 32
            Image {
                objectName: "wallLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                source: Theme.vorlaneLogo
                width: Theme.minVersionWallLogoWidth
                fillMode: Image.PreserveAspectFit
                sourceSize.width: Theme.minVersionWallLogoWidth
            }
            PlainText {
                objectName: "wallMessage"
                visible: column.message.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, column.widest)
                text: column.message
                color: Theme.colorOnBackground
                font.pixelSize: Theme.minVersionWallMessageSize
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
        Binding { target: content.item; property: "message"; value: wall.message; when: content.item !== null }
        Binding { target: content.item; property: "widest"; value: wall.width - 64; when: content.item !== null }
    }
}
