import QtQuick
import QtQuick.Layouts
import Vorlane.Common
import Vorlane.Flatland

// The add-on endpoint: its last launch error and a card per connection.
ColumnLayout {
    id: panel
    objectName: "softwareConnectionsColumn"
    readonly property SoftwareConnectionsModel model: SoftwareConnectionsModel {}
    signal closeRequested()
    spacing: 0

    EndDrawerHeader {
        Layout.fillWidth: true
        title: "PLUGIN CONNECTIONS"
        onCloseRequested: panel.closeRequested()
    }
    PlainText {
        objectName: "connectionsError"
        visible: panel.model.errorText.length > 0
        Layout.fillWidth: true
        Layout.margins: 16
        text: panel.model.errorText
        wrapMode: Text.Wrap
        color: Theme.connectionsError
    }
    Repeater {
        model: panel.model.entries
        Loader {
            id: entry
            required property var modelData
            Layout.fillWidth: true
            sourceComponent: modelData.kind === "connecting" ? connecting : modelData.synced ? card : null
            Component {
                id: connecting
                PlainText {
                    objectName: "connectingLine"
                    leftPadding: 16
                    text: " | CONNECTING..."
                    maximumLineCount: 1
                    color: Theme.connectingText
                }
            }
            Component {
                id: card
                Item {
                    implicitHeight: box.implicitHeight + 6 + 16
                    Rectangle {
                        id: box
                        objectName: "connectionCard"
                        x: 16
                        y: 6
                        width: parent.width - 32
                        implicitHeight: lines.implicitHeight + 24
                        radius: 8
                        color: Theme.quaternaryFill
                        InfoChip {
                            objectName: "versionChip"
                            visible: entry.modelData.chip.length > 0
                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.margins: 12
                            text: entry.modelData.chip
                        }
                        Column {
                            id: lines
                            x: 12
                            y: 12
                            width: parent.width - 24
                            spacing: 2
                            PlainText {
                                objectName: "connectionSceneName"
                                width: parent.width - 60
                                text: entry.modelData.sceneName
                                elide: Text.ElideRight
                                color: Theme.colorOnBackground
                                font.pixelSize: Theme.titleMediumSize
                                font.weight: Theme.titleMediumWeight
                            }
                            Item { width: 1; height: 18 }
                            component Label: PlainText {
                                width: 150
                                color: Theme.connectionsLabel
                                font.weight: Font.Medium
                            }
                            Row {
                                Label { text: "STATUS: " }
                                Rectangle { width: 10; height: 10; radius: 5; color: Theme.connectedDot; anchors.verticalCenter: parent.verticalCenter }
                                Item { width: 4; height: 1 }
                                PlainText { text: "Connected"; color: Theme.colorOnBackground }
                            }
                            Row {
                                Label { text: "PLATFORM:" }
                                Image {
                                    anchors.verticalCenter: parent.verticalCenter
                                    source: Theme.blenderLogo
                                    sourceSize: Qt.size(16, 16)
                                }
                                Item { width: 4; height: 1 }
                                PlainText { text: entry.modelData.platform; color: Theme.colorOnBackground }
                            }
                            Row {
                                Label { text: "PLUGIN PORT:" }
                                PlainText { objectName: "connectionPort"; text: entry.modelData.port; color: Theme.colorOnBackground }
                            }
                        }
                    }
                }
            }
        }
    }
    Item { Layout.fillHeight: true }
}
