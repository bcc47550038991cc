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
            hoverEnabled: true
            leftPadding: 24
            rightPadding: 24
            implicitHeight: 36
            onClicked: handler.retry()
            // Raised: a lighter fill than the page, rounded whole, with a soft shadow.
            background: Rectangle {
                radius: height / 2
                color: retryButton.down ? Theme.pressedShade(Theme.tertiaryContainer)
                                        : retryButton.hovered ? Theme.hoveredShade(Theme.tertiaryContainer) : Theme.tertiaryContainer
                border.width: 1
                border.color: Theme.dividerGlass10
                Rectangle {
                    z: -1
                    anchors.fill: parent
                    anchors.topMargin: 2
                    anchors.bottomMargin: -2
                    radius: parent.radius
                    color: Theme.shadowOf(0.4)
                }
            }
            contentItem: PlainText {
                text: retryButton.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.colorOnBackground
                font.pixelSize: Theme.labelLargeSize
                font.weight: Theme.labelLargeWeight
            }
        }
    }
}
