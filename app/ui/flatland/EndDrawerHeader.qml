import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The header bar of an end drawer panel: its upper-case title and a close button.
Rectangle {
    id: header
    property string title
    signal closeRequested()
    implicitHeight: 48
    color: Theme.surface
    PlainText {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        color: Theme.blockHeaderTitle
        font.pixelSize: 12
    }
    Button {
        objectName: "endDrawerClose"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        flat: true
        background: Item {}
        contentItem: TintedIcon { path: Icons.close; size: 18 }
        onClicked: header.closeRequested()
    }
}
