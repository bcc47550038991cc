import QtQuick
import QtQuick.Controls
import Vorlane.Common

// More than one scene folder holds the shown version: a tap says where.
AbstractButton {
    id: root
    objectName: "multipleScenesWarning"
    property string details
    padding: 8
    hoverEnabled: true
    background: Rectangle { radius: 8; color: root.pressed ? Theme.dividerGlass15 : root.hovered ? Theme.dividerGlass8 : "transparent" }
    contentItem: Row {
        spacing: 6
        TintedIcon { anchors.verticalCenter: parent.verticalCenter; path: Icons.warningTriangle; size: 16; color: Theme.sceneWarningOrange }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: "Multiple Scenes Found"
            color: Theme.sceneWarningOrange
            font.pixelSize: 14
        }
    }
    onClicked: dialog.open()
    Dialog {
        id: dialog
        objectName: "multipleScenesDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        title: "Multiple Scenes Found"
        standardButtons: Dialog.Ok
        contentWidth: 450
        PlainText {
            width: 450
            wrapMode: Text.Wrap
            text: root.details
            color: Theme.colorOnSurface
        }
    }
}
