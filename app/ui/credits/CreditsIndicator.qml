import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Credits

// The main window's credits figure; a tap opens the credits dialog.
Button {
    id: indicator
    objectName: "creditsIndicator"
    readonly property CreditsDialogModel model: CreditsDialogModel {}
    flat: true
    implicitHeight: 32
    contentItem: PlainText {
        objectName: "creditsIndicatorTotal"
        text: indicator.model.totalText + " credits"
        color: Theme.colorOnBackground
        font.pixelSize: Theme.bodyMediumSize
        verticalAlignment: Text.AlignVCenter
    }
    onClicked: Dialogs.showSlideDialog(indicator, creditsDialog)
    Component { id: creditsDialog; CreditsDialog {} }
}
