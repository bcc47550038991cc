import QtQuick


// Shown when start-up fails, in place of an empty window.
Rectangle {
    objectName: "startupError"
    property string message
    color: "#121316"
    implicitWidth: 478
    implicitHeight: 296
    Text {
        anchors.centerIn: parent
        width: parent.width - 48
        text: parent.message
        color: "white"
        font.pixelSize: 14
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }
}
