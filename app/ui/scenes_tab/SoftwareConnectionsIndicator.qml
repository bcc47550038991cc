import QtQuick
import Vorlane.Common
import Vorlane.ScenesTab

// The add-on connections, connecting ones included; nothing at all without one. A click
// re-queries the jobs and opens the connections panel.
Item {
    id: indicator
    objectName: "softwareConnectionsIndicator"
    readonly property SoftwareConnectionsIndicatorModel model: SoftwareConnectionsIndicatorModel {}
    readonly property bool shown: model.state.count > 0
    signal clicked()
    visible: shown
    implicitWidth: shown ? pill.implicitWidth + 16 : 0
    implicitHeight: shown ? 26 + 16 : 0
    TapHandler { onTapped: indicator.clicked() }
    Rectangle {
        id: pill
        anchors.centerIn: parent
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
                text: indicator.model.state.count
                color: Theme.withAlpha(Theme.colorOnBackground, 0.8)
                font.pixelSize: 12
                font.weight: Font.Medium
            }
        }
    }
    onClicked: indicator.model.click()
}
