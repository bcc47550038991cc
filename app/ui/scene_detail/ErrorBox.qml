import QtQuick
import Vorlane.Common

// A centred red mark and message.
Row {
    id: root
    property string message
    spacing: 8
    TintedIcon { anchors.verticalCenter: parent.verticalCenter; path: Icons.exclamationCircle; size: 20; color: Theme.sceneErrorRed }
    PlainText {
        objectName: "errorBoxMessage"
        anchors.verticalCenter: parent.verticalCenter
        text: root.message
        color: Theme.colorOnSurface
        font.pixelSize: 14
    }
}
