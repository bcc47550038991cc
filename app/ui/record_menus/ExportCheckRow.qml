import QtQuick
import Vorlane.Common

// One tickable file kind of an export dialog.
Item {
    id: row
    property string label
    property bool ticked: false
    signal toggled()

    implicitWidth: 360
    implicitHeight: 40

    Row {
        x: 2
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Rectangle {
            objectName: "exportCheckBox"
            width: 20
            height: 20
            radius: 4
            anchors.verticalCenter: parent.verticalCenter
            color: row.ticked ? Theme.primary : "transparent"
            border.width: row.ticked ? 0 : 2
            border.color: Theme.outline
            TintedIcon {
                anchors.centerIn: parent
                visible: row.ticked
                path: Icons.check
                size: 16
                color: Theme.colorOnBackground
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            textFormat: Text.PlainText
            color: Theme.colorOnBackground
            font.pixelSize: Theme.bodyMediumSize
        }
    }
    MouseArea {
        objectName: "exportCheckTap"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.toggled()
    }
}
