import QtQuick
import Vorlane.Common
import Vorlane.Assets

// What lies over a card's square: the status badge at the bottom right, the licence mark at the
// top right and the animation and audio marks at the top left.
Item {
    id: marks
    required property AssetCardModel model

    // Each badge is built only while it is shown: cards are made as fast as a grid scrolls.
    // qmllint disable unqualified
    // "Needs Reprocessing" covers the whole square.
    Loader {
        anchors.fill: parent
        active: marks.model.badge === AssetCardModel.NeedsReprocessing
        sourceComponent: Rectangle {
            objectName: "needsReprocessingOverlay"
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
    }
    Loader {
        anchors.fill: parent
        active: marks.model.badge === AssetCardModel.Building
        sourceComponent: Item {
            BuildingSpinner {
                objectName: "assetBuildingSpinner"
                progress: marks.model.progress
                light: marks.model.thumbnailUrl.length === 0
            }
        }
    }
    Loader {
        anchors.fill: parent
        active: marks.model.badge === AssetCardModel.Cancelled
        sourceComponent: Item {
            CancelledIcon { objectName: "assetCancelledIcon" }
        }
    }
    Loader {
        anchors.fill: parent
        active: marks.model.badge === AssetCardModel.Failed
        sourceComponent: Item {
            FailedSpinner { objectName: "assetFailedSpinner" }
        }
    }
    // qmllint enable unqualified

    // The marks are loaded at the size they are drawn: scaled once, not at every frame.
    Image {
        objectName: "assetLicenseIcon"
        visible: marks.model.licenseIcon.length > 0
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        width: Theme.assetCardMarkSize
        height: Theme.assetCardMarkSize
        sourceSize.width: Theme.assetCardMarkSize
        sourceSize.height: Theme.assetCardMarkSize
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
            sourceSize.width: Theme.assetCardMarkSize
        sourceSize.height: Theme.assetCardMarkSize
            source: Theme.assetCardAnimationIcon
        }
        Image {
            objectName: "assetAudioIcon"
            visible: marks.model.hasAudio
            width: Theme.assetCardMarkSize
            height: Theme.assetCardMarkSize
            sourceSize.width: Theme.assetCardMarkSize
        sourceSize.height: Theme.assetCardMarkSize
            source: Theme.assetCardSpeakerIcon
        }
    }
}
