import QtQuick
import Vorlane.Common

// What the renders list shows without renders.
Item {
    id: empty
    objectName: "emptyRenders"
    property string label
    implicitHeight: column.implicitHeight + 64
    Column {
        id: column
        y: 64
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 0
        Image {
            objectName: "movieClapper"
            anchors.horizontalCenter: parent.horizontalCenter
            // The image is grey itself.
            source: Qt.resolvedUrl("../Common/assets/vectors/movieclapper.svg")
            sourceSize.width: 64
            sourceSize.height: 64
        }
        Item { width: 1; height: 10 }
        PlainText {
            objectName: "emptyRendersTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No " + empty.label
            color: Theme.colorOnBackground
            font.pixelSize: 22
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 2 }
        PlainText {
            objectName: "emptyRendersLine"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200
            text: "Your renders will appear here."
            color: Theme.fadedOnBackground
            font.pixelSize: 17
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
