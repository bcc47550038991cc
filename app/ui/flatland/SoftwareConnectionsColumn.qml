pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorlane.Common
import Vorlane.Flatland

// The add-on endpoint: its last launch error and a card per connection.
EndDrawerPanel {
    id: panel
    objectName: "softwareConnectionsColumn"
    readonly property SoftwareConnectionsModel model: SoftwareConnectionsModel {}

    EndDrawerHeader {
        Layout.fillWidth: true
        title: "PLUGIN CONNECTIONS"
        onCloseRequested: panel.closeRequested()
    }
    PlainText {
        objectName: "connectionsError"
        visible: panel.model.state.errorText.length > 0
        Layout.fillWidth: true
        Layout.margins: 16
        text: panel.model.state.errorText
        wrapMode: Text.Wrap
        color: Theme.connectionsError
    }
    Repeater {
        model: panel.model.state.entries
        Item {
            id: entry
            required property softwareConnectionEntry modelData
            readonly property bool connecting: entry.modelData.connecting
            readonly property bool card: !entry.connecting && entry.modelData.synced
            Layout.fillWidth: true
            // A scene not synced yet takes no room.
            implicitHeight: entry.connecting ? line.implicitHeight : entry.card ? box.implicitHeight + 6 + 16 : 0
            PlainText {
                id: line
                objectName: "connectingLine"
                visible: entry.connecting
                leftPadding: 16
                text: " | CONNECTING..."
                maximumLineCount: 1
                color: Theme.connectingText
            }
            Rectangle {
                id: box
                objectName: "connectionCard"
                visible: entry.card
                x: 16
                y: 6
                width: entry.width - 32
                implicitHeight: lines.implicitHeight + 24
                radius: 8
                color: Theme.quaternaryFill
                InfoChip {
                    objectName: "versionChip"
                    visible: entry.modelData.chip.length > 0
                    anchors.top: box.top
                    anchors.right: box.right
                    anchors.margins: 12
                    text: entry.modelData.chip
                }
                Column {
                    id: lines
                    x: 12
                    y: 12
                    width: box.width - 24
                    spacing: 2
                    PlainText {
                        objectName: "connectionSceneName"
                        width: lines.width - 60
                        text: entry.modelData.sceneName
                        elide: Text.ElideRight
                        color: Theme.colorOnBackground
                        font.pixelSize: Theme.titleMediumSize
                        font.weight: Theme.titleMediumWeight
                    }
                    Item { width: 1; height: 18 }
                    Row {
                        CardLabel { text: "STATUS: " }
                        Rectangle { width: 10; height: 10; radius: 5; color: Theme.connectedDot; anchors.verticalCenter: parent.verticalCenter }
                        Item { width: 4; height: 1 }
                        PlainText { text: "Connected"; color: Theme.colorOnBackground }
                    }
                    Row {
                        CardLabel { text: "PLATFORM:" }
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            source: Theme.blenderLogo
                            sourceSize.width: 16
                            sourceSize.height: 16
                        }
                        Item { width: 4; height: 1 }
                        PlainText { text: entry.modelData.platform; color: Theme.colorOnBackground }
                    }
                    Row {
                        CardLabel { text: "PLUGIN PORT:" }
                        PlainText { objectName: "connectionPort"; text: entry.modelData.port; color: Theme.colorOnBackground }
                    }
                }
            }
        }
    }
    component CardLabel: PlainText {
        width: 150
        color: Theme.connectionsLabel
        font.weight: Font.Medium
    }
    Item { Layout.fillHeight: true }
}
