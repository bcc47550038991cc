import QtQuick
import Vorlane.Common
import Vorlane.Assets

// What lies over a card's square: the status badge at the bottom right, the licence mark at the
// top right and the animation and audio marks at the top left.
Item {
    id: marks
    required property AssetCardModel model

    // "Needs Reprocessing" covers the whole square.
    Rectangle {
        objectName: "needsReprocessingOverlay"
        visible: marks.model.badge === "needsReprocessing"
        anchors.fill: parent
        radius: 8
        color: Theme.assetInfoOverlay
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 28
            color: Theme.tertiary
            Row {
                anchors.centerIn: parent
                spacing: 6
                TintedIcon { path: Icons.infoOutline; size: 18; color: Theme.colorOnBackground }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Needs Reprocessing"
                    textFormat: Text.PlainText
                    color: Theme.colorOnBackground
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
            }
        }
    }
    BuildingSpinner {
        objectName: "assetBuildingSpinner"
        visible: marks.model.badge === "building"
        progress: marks.model.progress
        light: marks.model.thumbnailUrl.length === 0
    }
    CancelledIcon {
        objectName: "assetCancelledIcon"
        visible: marks.model.badge === "cancelled"
    }
    FailedSpinner {
        objectName: "assetFailedSpinner"
        visible: marks.model.badge === "failed"
    }

    Rectangle {
        objectName: "assetLicenseIcon"
        visible: marks.model.licenseIcon.length > 0
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        width: licenseText.implicitWidth + 10
        height: 18
        radius: 9
        color: Theme.assetMarkBackground
        Text {
            id: licenseText
            anchors.centerIn: parent
            text: marks.model.licenseIcon === "cc_zero" ? "CC0" : "CC BY"
            textFormat: Text.PlainText
            color: Theme.colorOnBackground
            font.pixelSize: 10
            font.weight: Font.DemiBold
        }
    }
    Row {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 8
        spacing: 5
        TintedIcon {
            objectName: "assetAnimationIcon"
            visible: marks.model.hasAnimations
            size: 18
            color: Theme.colorOnBackground
            path: "M8 5v14l11-7z"
        }
        TintedIcon {
            objectName: "assetAudioIcon"
            visible: marks.model.hasAudio
            size: 18
            color: Theme.colorOnBackground
            path: "M3 9v6h4l5 5V4L7 9H3zm13.5 3A4.5 4.5 0 0 0 14 8v8a4.47 4.47 0 0 0 2.5-4z"
        }
    }
}
