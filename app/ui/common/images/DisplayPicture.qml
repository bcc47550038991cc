pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Vorlane.Common

// A round profile picture, 40 px, with the first letter of the name as its placeholder ("A" for
// no name); while the picture loads or when it fails, the placeholder shows without the letter.
Item {
    id: picture
    property string pictureUrl
    property string displayName
    readonly property real size: Theme.displayPictureSize
    // The name's first character, whole even where it takes two UTF-16 units.
    readonly property string initial: {
        if (displayName.length === 0) return "A"
        const first = displayName.codePointAt(0)
        return String.fromCodePoint(first)
    }

    width: size
    height: size

    Component {
        id: plainCircle
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Theme.tertiary
        }
    }

    Rectangle {
        objectName: "initialPlaceholder"
        visible: picture.pictureUrl.length === 0
        anchors.fill: parent
        radius: width / 2
        color: Theme.tertiary
        // The letter is scaled down, never up, to fit the circle less 16 px of padding across.
        Item {
            id: letterBox
            anchors.fill: parent
            anchors.margins: 8
            Text {
                id: letter
                objectName: "initial"
                anchors.centerIn: parent
                text: picture.initial
                textFormat: Text.PlainText
                font.pixelSize: Theme.displayPictureInitialSize
                font.weight: Font.Medium
                color: Theme.colorOnPrimaryContainer
                scale: Math.min(1, letterBox.width / Math.max(1, implicitWidth), letterBox.height / Math.max(1, implicitHeight))
            }
        }
    }

    Item {
        id: round
        visible: picture.pictureUrl.length > 0
        anchors.fill: parent
        // Built only while there is a picture to show (a Repeater: Qt 6.4's Loader refuses a
        // component of a Bound file).
        Repeater {
            model: round.visible ? 1 : 0
            delegate: VorlaneNetworkImage {
                anchors.fill: parent
                objectName: "displayPictureImage"
                imageUrl: picture.pictureUrl
                backgroundColor: Theme.displayPictureBackground
                placeholder: plainCircle
                decodeWidth: Math.floor(Screen.devicePixelRatio * picture.size)
                decodeHeight: decodeWidth
                cacheKeySuffix: "creator_dp_" + picture.size.toFixed(1)
                expand: true
                radius: picture.size
            }
        }
    }
}
