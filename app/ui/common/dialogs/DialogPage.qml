import QtQuick
import Vorlane.Common

// The layout the confirmation, copy and network-error pages share: a 400 wide box with the title
// and message 18 px in, and the buttons 18 px from the right and bottom, 12 px apart.
Item {
    id: page
    property var route
    property string title
    default property alias message: messageSlot.data
    property alias buttons: buttonRow.data
    implicitWidth: 400
    implicitHeight: 200

    Text {
        id: titleText
        objectName: "dialogTitle"
        x: 18
        y: 18
        width: parent.width - 36
        text: page.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.colorOnBackground
        font.pixelSize: Theme.titleMediumSize
        font.weight: 600
    }
    Item {
        id: messageSlot
        x: 18
        anchors.top: titleText.bottom
        anchors.topMargin: 18
        width: parent.width - 36
        height: childrenRect.height
    }
    Row {
        id: buttonRow
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 18
        spacing: 12
    }
}
