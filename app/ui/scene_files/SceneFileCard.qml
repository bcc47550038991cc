pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorlane.Common

// One file of a scene folder with its two buttons. Without a file the card is dimmed and its
// buttons take no clicks; an error text shows as the buttons' tooltip.
Rectangle {
    id: card
    property string key
    property string title
    property string description
    property string errorText
    property string file
    property bool hasFile: false
    readonly property bool active: hasFile
    signal openRequested()
    signal openFolderRequested()
    objectName: "sceneFileCard_" + key
    radius: 8
    color: Theme.cardBackground2
    opacity: active ? 1 : 0.5
    implicitHeight: Math.max(texts.implicitHeight, buttons.implicitHeight) + 32

    Column {
        id: texts
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - buttons.width - 48
        spacing: 4
        PlainText {
            objectName: "sceneFileTitle"
            width: parent.width
            elide: Text.ElideRight
            text: card.title
            color: Theme.colorOnBackground
            font.pixelSize: Theme.titleSmallSize
            font.weight: Font.DemiBold
        }
        PlainText {
            width: parent.width
            wrapMode: Text.Wrap
            text: card.description
            color: Theme.withAlpha(Theme.bodySmallColor, 0.5)
            font.pixelSize: Theme.bodySmallSize
        }
    }
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Repeater {
            model: [{ name: "open", label: "Open", inFolder: false }, { name: "openInFolder", label: "Open in Folder", inFolder: true }]
            delegate: Button {
                id: button
                required property var modelData
                objectName: "sceneFileButton_" + modelData.name
                readonly property string tip: card.errorText
                height: 30
                leftPadding: 14
                rightPadding: 14
                hoverEnabled: true
                // Stays enabled so that hovering still shows why it does nothing.
                onClicked: {
                    if (!card.active) return
                    if (button.modelData.inFolder) card.openFolderRequested()
                    else card.openRequested()
                }
                background: Rectangle { radius: 8; color: Theme.sceneButtonFill }
                contentItem: Text {
                    text: button.modelData.label
                    textFormat: Text.PlainText
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.primary
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                VorlaneToolTip {
                    visible: button.hovered && button.tip.length > 0
                    text: button.tip
                }
            }
        }
    }
}
