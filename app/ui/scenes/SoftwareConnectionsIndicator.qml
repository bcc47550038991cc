import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Scenes

// The add-on connections, connecting ones included; nothing at all without one. A click
// re-queries the jobs and opens the connections panel.
AbstractButton {
    id: indicator
    objectName: "softwareConnectionsIndicator"
    readonly property SoftwareConnectionsIndicatorModel model: SoftwareConnectionsIndicatorModel {}
    readonly property bool shown: model.count > 0
    visible: shown
    padding: 8
    implicitWidth: shown ? pill.implicitWidth + leftPadding + rightPadding : 0
    implicitHeight: shown ? 26 + topPadding + bottomPadding : 0
    contentItem: Rectangle {
        id: pill
        implicitWidth: row.implicitWidth + 20
        implicitHeight: 26
        radius: 13
        color: Theme.indicatorFill
        border.width: 1
        border.color: Theme.dividerGlass15
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            TintedIcon {
                anchors.verticalCenter: parent.verticalCenter
                path: Icons.link
                size: 16
                color: Theme.colorOnBackground
            }
            PlainText {
                objectName: "softwareConnectionsCount"
                anchors.verticalCenter: parent.verticalCenter
                text: indicator.model.count
                color: Theme.withAlpha(Theme.colorOnBackground, 0.8)
                font.pixelSize: 12
                font.weight: Font.Medium
            }
        }
    }
    onClicked: indicator.model.click()
}
