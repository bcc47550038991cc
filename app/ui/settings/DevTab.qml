import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Settings

// The developer page: the sign-in state's name until signed in, then the switches and the copy of
// the ID token. The token itself never reaches QML.
Rectangle {
    id: tab
    objectName: "devTab"
    color: Theme.background
    readonly property DevTabModel model: DevTabModel {}

    PlainText {
        objectName: "authStateName"
        anchors.centerIn: parent
        visible: !tab.model.state.loggedIn
        text: tab.model.state.authStateName
        color: Theme.colorOnBackground
        font.pixelSize: Theme.bodyMediumSize
    }
    BusyIndicator {
        objectName: "tokenRing"
        anchors.centerIn: parent
        visible: tab.model.state.loggedIn && tab.model.state.tokenStatus === DevTabKinds.Requesting
        running: visible
    }
    Flickable {
        objectName: "devColumn"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 400
        visible: tab.model.state.loggedIn && tab.model.state.tokenStatus !== DevTabKinds.Requesting
        contentHeight: column.height
        clip: true
        Column {
            id: column
            width: parent.width
            topPadding: 24
            spacing: 12
            Item {
                width: parent.width
                height: 32
                visible: tab.model.state.hubVersion.length > 0
                LabelText { label: "Hub Version"; anchors.verticalCenter: parent.verticalCenter }
                PlainText {
                    objectName: "devHubVersion"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: tab.model.state.hubVersion
                    color: Theme.colorOnBackground
                    font.pixelSize: Theme.bodyMediumSize
                }
            }
            Item {
                width: parent.width
                height: 40
                LabelText { label: "Force Stripe Livemode"; anchors.verticalCenter: parent.verticalCenter }
                Switch {
                    objectName: "liveModeSwitch"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    // Only an account that is itself a super creator changes the payment mode.
                    enabled: tab.model.state.ownSuperCreator
                    checked: tab.model.state.forceStripeLivemode
                    onToggled: tab.model.setForceStripeLivemode(checked)
                }
            }
            Item {
                width: parent.width
                height: 40
                LabelText { label: "Similate non-super_creator"; anchors.verticalCenter: parent.verticalCenter }
                Switch {
                    objectName: "simulationSwitch"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    checked: tab.model.state.simulateNonSuperCreator
                    onToggled: tab.model.setSimulateNonSuperCreator(checked)
                }
            }
            Item {
                width: parent.width
                height: 56
                Rectangle {
                    id: copyButton
                    objectName: "copyTokenButton"
                    anchors.centerIn: parent
                    readonly property bool enabled: tab.model.state.ownSuperCreator
                    signal clicked()
                    onClicked: if (enabled) tab.model.copyToken(tab)
                    width: copyLabel.implicitWidth + 48
                    height: 40
                    radius: 20
                    color: Theme.surfaceVariant
                    Text {
                        id: copyLabel
                        anchors.centerIn: parent
                        text: "Copy Token"
                        color: copyButton.enabled ? Theme.primary : Theme.colorOnSurfaceVariant
                        font.pixelSize: Theme.bodyMediumSize
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: copyButton.enabled
                        onClicked: copyButton.clicked()
                    }
                }
            }
        }
    }
}
