import QtQuick
import Vorlane.Common

// The take list without takes: a clapper, "No <label>" and where takes will come.
Item {
    id: empty
    objectName: "emptyTakes"
    property string label
    property real topPadding: 0
    implicitHeight: topPadding + column.implicitHeight + 24

    Column {
        id: column
        y: empty.topPadding
        anchors.horizontalCenter: parent.horizontalCenter
        Image {
            objectName: "emptyTakesImage"
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/qt/qml/Vorlane/Common/assets/vectors/movieclapper.svg"
            sourceSize.width: 64
            sourceSize.height: 64
        }
        Item { width: 1; height: 10 }
        PlainText {
            objectName: "emptyTakesTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No " + empty.label
            color: Theme.colorOnBackground
            font.pixelSize: 22
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 2 }
        PlainText {
            objectName: "emptyTakesLine"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200
            text: "Your takes will appear here."
            color: Theme.withAlpha(Theme.colorOnBackground, 0.5)
            font.pixelSize: 17
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
