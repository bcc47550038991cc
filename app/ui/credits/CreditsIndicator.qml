import QtQuick
import Vorlane.Common
import Vorlane.Credits

// The main window's credits balance in a dark pill with a green dot; a tap opens the credits
// dialog.
Item {
    id: indicator
    objectName: "creditsIndicator"
    readonly property CreditsDialogModel model: CreditsDialogModel {}
    signal clicked()
    implicitWidth: pill.implicitWidth + 16
    implicitHeight: pill.implicitHeight + 16
    TapHandler { onTapped: indicator.clicked() }
    Rectangle {
        id: pill
        objectName: "creditsPill"
        anchors.centerIn: parent
        implicitWidth: balance.implicitWidth + 20
        implicitHeight: 26
        width: implicitWidth
        height: implicitHeight
        radius: height / 2
        color: Theme.indicatorDarkFill
        border.width: 1
        border.color: Theme.dividerGlass15
        Row {
            id: balance
            anchors.centerIn: parent
            spacing: 4
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: Theme.creditsDot
            }
            PlainText {
                objectName: "creditsIndicatorTotal"
                anchors.verticalCenter: parent.verticalCenter
                text: indicator.model.state.totalText
                color: Theme.colorOnBackground
                font.family: Theme.monoFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
    }
    onClicked: Dialogs.showSlideDialog(indicator, creditsDialog.component())
    ModuleType { id: creditsDialog; module: "Vorlane.Credits"; type: "CreditsDialog" }
}
