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

    Image {
        objectName: "assetLicenseIcon"
        visible: marks.model.licenseIcon.length > 0
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        width: Theme.assetCardMarkSize
        height: Theme.assetCardMarkSize
        mipmap: true
        source: marks.model.licenseIcon === "cc_zero" ? Theme.assetCardCcZeroIcon
              : marks.model.licenseIcon === "cc" ? Theme.assetCardCcIcon : ""
    }
    Row {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 8
        spacing: 5
        Image {
            objectName: "assetAnimationIcon"
            visible: marks.model.hasAnimations
            width: Theme.assetCardMarkSize
            height: Theme.assetCardMarkSize
            mipmap: true
            source: Theme.assetCardAnimationIcon
        }
        Image {
            objectName: "assetAudioIcon"
            visible: marks.model.hasAudio
            width: Theme.assetCardMarkSize
            height: Theme.assetCardMarkSize
            mipmap: true
            source: Theme.assetCardSpeakerIcon
        }
    }
}
