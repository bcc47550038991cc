import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.BlenderExecutable

// The body of an install dialog: the sentence, then the four steps of installing by hand, which
// only a Blender in the supported range has menus for.
Column {
    id: steps
    property bool showSteps: true
    property string sentence
    property string searchName
    property string repositoryAddress
    spacing: 8

    PlainText {
        text: steps.sentence
        color: Theme.colorOnSurface
        font.pixelSize: Theme.bodyMediumSize
        bottomPadding: 8
    }
    Row {
        visible: steps.showSteps
        spacing: 0
        TextEdit { text: "1."; readOnly: true; selectByMouse: true; width: 24; color: Theme.colorOnSurface; font.pixelSize: Theme.bodyMediumSize }
        PlainText { text: "Open Blender."; color: Theme.colorOnSurface; font.pixelSize: Theme.bodyMediumSize }
    }
    Row {
        visible: steps.showSteps
        spacing: 6
        TextEdit { text: "2."; readOnly: true; selectByMouse: true; width: 24; color: Theme.colorOnSurface; font.pixelSize: Theme.bodyMediumSize; anchors.verticalCenter: parent.verticalCenter }
        PlainText { text: "Edit"; color: Theme.colorOnSurface; font.pixelSize: Theme.bodyMediumSize; anchors.verticalCenter: parent.verticalCenter }
        ForwardArrow {}
        Row {
            anchors.verticalCenter: parent.verticalCenter
            TintedIcon { path: Icons.settings; size: 16; anchors.verticalCenter: parent.verticalCenter }
            PlainText { text: " Preferences"; color: Theme.colorOnSurface; font.pixelSize: Theme.bodyMediumSize }
        }
        ForwardArrow {}
        PreferenceChip { text: "Get Extensions" }
        ForwardArrow {}
        PreferenceChip { text: "Repositories"; trailingIcon: Icons.arrowDropDown }
        ForwardArrow {}
        PreferenceChip { icon: Icons.add }
        ForwardArrow {}
        PreferenceChip { icon: Icons.language; text: "Add Remote Repository" }
    }
    Row {
        visible: steps.showSteps
        spacing: 6
        TextEdit { text: "3."; readOnly: true; selectByMouse: true; width: 24; color: Theme.colorOnSurface; font.pixelSize: Theme.bodyMediumSize; anchors.verticalCenter: parent.verticalCenter }
        PlainText { text: "Enter "; color: Theme.colorOnSurface; font.pixelSize: Theme.bodyMediumSize; anchors.verticalCenter: parent.verticalCenter }
        Button {
            id: addressButton
            objectName: "copyAddressButton"
            flat: true
            anchors.verticalCenter: parent.verticalCenter
            contentItem: Row {
                spacing: 6
                TintedIcon { path: Icons.contentCopy; size: 16; anchors.verticalCenter: parent.verticalCenter }
                PlainText {
                    text: steps.repositoryAddress; color: Theme.primary; font.pixelSize: Theme.bodyMediumSize
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            onClicked: {
                ViewKit.copyToClipboard(steps.repositoryAddress)
                Toasts.spawnGeneralToast(addressButton, "URL Copied to Clipboard")
            }
        }
    }
    Row {
        visible: steps.showSteps
        spacing: 6
        TextEdit { text: "4."; readOnly: true; selectByMouse: true; width: 24; color: Theme.colorOnSurface; font.pixelSize: Theme.bodyMediumSize; anchors.verticalCenter: parent.verticalCenter }
        PlainText { text: "Search for "; color: Theme.colorOnSurface; font.pixelSize: Theme.bodyMediumSize; anchors.verticalCenter: parent.verticalCenter }
        TextEdit {
            text: steps.searchName; readOnly: true; selectByMouse: true; textFormat: TextEdit.PlainText
            color: Theme.colorOnSurface; font.pixelSize: Theme.bodyMediumSize; font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
        ForwardArrow {}
        PreferenceChip { text: "Install" }
    }
}
