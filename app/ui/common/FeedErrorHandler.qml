import QtQuick
import QtQuick.Controls
import Vorlane.Common

// A feed's error text with a "retry" button under it.
Item {
    id: handler
    property string error
    signal retry()

    implicitHeight: column.implicitHeight + 24
    Column {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 8
        Text {
            objectName: "feedErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: handler.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.feedPanelText
            font.pixelSize: Theme.feedPanelTextSize
        }
        Button {
            id: retryButton
            objectName: "feedRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "retry"
            onClicked: handler.retry()
            contentItem: PlainText {
                text: retryButton.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.colorOnBackground
            }
        }
    }
}
