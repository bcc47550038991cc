import QtQuick
import Vorlane.Common

// The small shared controls, each kind side by side with its disabled or other look.
Rectangle {
    width: 520
    height: 260
    color: Theme.background

    Row {
        x: 16; y: 16
        spacing: 12
        AccentButton { objectName: "accentPrimary"; label: "Create"; callback: () => {} }
        AccentButton { objectName: "accentSecondary"; label: "Later"; secondary: true; callback: () => {} }
        AccentButton { objectName: "accentDisabledPrimary"; label: "Create" }
        AccentButton { objectName: "accentDisabledSecondary"; label: "Later"; secondary: true }
        AccentButton { objectName: "accentHidden"; label: "Hidden"; hideLabel: true; callback: () => {} }
    }
    Row {
        x: 16; y: 60
        spacing: 12
        ButtonWidget { objectName: "newAsset"; callback: () => {} }
        ButtonWidget { objectName: "newAssetDisabled" }
        DialogButton { objectName: "dialogButton"; label: "Confirm"; callback: () => {} }
        DialogButton { objectName: "dialogButtonDisabled"; label: "Rename" }
        DialogCancelButton { objectName: "cancelButton"; callback: () => {} }
    }
    Column {
        x: 16; y: 112
        width: 240
        spacing: 10
        AnimatedProgressIndicator { objectName: "progressEmpty"; width: parent.width; value: 0 }
        AnimatedProgressIndicator { objectName: "progressHalf"; width: parent.width; value: 0.5 }
        AnimatedProgressIndicator { objectName: "progressFull"; width: parent.width; value: 1; barHeight: 5; cornerRadius: 5 }
    }
    Row {
        x: 16; y: 170
        spacing: 8
        InfoChip { objectName: "versionChip"; text: "V3" }
        InfoChip { text: "1920x1080" }
        InfoChipWidget {
            objectName: "chipWidget"
            Text { text: "4"; color: parent.parent.textColor; font.pixelSize: 12; font.weight: Font.Medium }
            Text { text: "takes"; color: parent.parent.textColor; font.pixelSize: 12; font.weight: Font.Medium }
        }
    }
    Rectangle {
        objectName: "cardWithThumbnail"
        x: 290; y: 112
        width: 96; height: 96
        radius: 8
        color: "#6B7A99"
        BuildingSpinner { objectName: "buildingDark"; progress: 0.4 }
    }
    Rectangle {
        objectName: "cardWithoutThumbnail"
        x: 400; y: 112
        width: 96; height: 96
        radius: 8
        color: Theme.cardBackground2
        BuildingSpinner { objectName: "buildingLight"; progress: 0.8; light: true }
    }
}
