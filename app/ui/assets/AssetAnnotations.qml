pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common
import Vorlane.Assets

// What lies over a card's square: the status badge at the bottom right, the licence mark at the
// top right and the animation and audio marks at the top left.
Item {
    id: marks
    required property AssetCardModel model

    // Each badge is built only while it is shown: cards are made as fast as a grid scrolls
    // (Repeaters: Qt 6.4's Loader refuses a component of a Bound file).
    // "Needs Reprocessing" covers the whole square.
    Repeater {
        model: marks.model.state.badge === AssetCardKinds.NeedsReprocessing ? 1 : 0
        delegate: Rectangle {
            anchors.fill: parent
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
    Repeater {
        model: marks.model.state.badge === AssetCardKinds.Building ? 1 : 0
        delegate: Item {
            anchors.fill: parent
            BuildingSpinner {
                objectName: "assetBuildingSpinner"
                progress: marks.model.state.progress
                light: marks.model.state.thumbnailUrl.length === 0
            }
        }
    }
    Repeater {
        model: marks.model.state.badge === AssetCardKinds.Cancelled ? 1 : 0
        delegate: Item {
            anchors.fill: parent
            CancelledIcon { objectName: "assetCancelledIcon" }
        }
    }
    Repeater {
        model: marks.model.state.badge === AssetCardKinds.Failed ? 1 : 0
        delegate: Item {
            anchors.fill: parent
            FailedSpinner { objectName: "assetFailedSpinner" }
        }
    }

    // The marks are loaded at the size they are drawn: scaled once, not at every frame.
    Image {
        objectName: "assetLicenseIcon"
        visible: marks.model.state.licenseMark !== AssetCardKinds.Unmarked
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        width: Theme.assetCardMarkSize
        height: Theme.assetCardMarkSize
        sourceSize.width: Theme.assetCardMarkSize
        sourceSize.height: Theme.assetCardMarkSize
        source: marks.model.state.licenseMark === AssetCardKinds.CcZero ? Theme.assetCardCcZeroIcon
              : marks.model.state.licenseMark === AssetCardKinds.Cc ? Theme.assetCardCcIcon : ""
    }
    Row {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 8
        spacing: 5
        Image {
            objectName: "assetAnimationIcon"
            visible: marks.model.state.hasAnimations
            width: Theme.assetCardMarkSize
            height: Theme.assetCardMarkSize
            sourceSize.width: Theme.assetCardMarkSize
        sourceSize.height: Theme.assetCardMarkSize
            source: Theme.assetCardAnimationIcon
        }
        Image {
            objectName: "assetAudioIcon"
            visible: marks.model.state.hasAudio
            width: Theme.assetCardMarkSize
            height: Theme.assetCardMarkSize
            sourceSize.width: Theme.assetCardMarkSize
        sourceSize.height: Theme.assetCardMarkSize
            source: Theme.assetCardSpeakerIcon
        }
    }
}
