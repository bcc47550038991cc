import QtQuick
import Vorlane.Common
import Vorlane.ScenesTab

// Cloud jobs in flight: a spinner for a while after their number rose, otherwise a cloud with a
// count badge. A click re-queries the jobs and opens their panel.
Item {
    id: indicator
    objectName: "jobsIndicator"
    readonly property JobsIndicatorModel model: JobsIndicatorModel {}
    signal clicked()
    implicitWidth: 26 + 16
    implicitHeight: 26 + 16
    TapHandler { onTapped: indicator.clicked() }
    Item {
        anchors.fill: parent
        anchors.margins: 8
        Rectangle {
            objectName: "jobsSpinnerLook"
            anchors.fill: parent
            radius: 13
            color: Theme.indicatorDarkFill
            opacity: indicator.model.state.spinning ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 300 } }
            GlowingProgressSpinner {
                anchors.centerIn: parent
                size: 24
                color: Theme.colorOnBackground
                turnDuration: 1000
                PlainText {
                    anchors.centerIn: parent
                    text: indicator.model.state.count
                    color: Theme.colorOnBackground
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                }
            }
        }
        Rectangle {
            objectName: "jobsCloudLook"
            anchors.fill: parent
            radius: 13
            color: Theme.indicatorFill
            border.width: 1
            border.color: Theme.dividerGlass15
            opacity: indicator.model.state.spinning ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 300 } }
            TintedIcon {
                anchors.centerIn: parent
                path: Icons.cloud
                size: 16
                color: Theme.colorOnBackground
            }
            Rectangle {
                objectName: "jobsBadge"
                visible: indicator.model.state.count > 0
                width: Math.max(14, badgeText.implicitWidth + 6)
                height: 14
                radius: 7
                x: parent.width - width + 2
                y: -2
                color: Theme.jobsBadge
                PlainText {
                    id: badgeText
                    anchors.centerIn: parent
                    text: indicator.model.state.count
                    color: Theme.colorOnBackground
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                }
            }
        }
    }
    onClicked: indicator.model.click()
}
