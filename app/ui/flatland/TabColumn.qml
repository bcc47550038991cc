pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Vorlane.Common
import Vorlane.Flatland

// The navigation column: the workspace selector, the destinations and the profile menu.
Rectangle {
    id: column
    objectName: "tabColumn"
    required property FlatlandModel model
    implicitWidth: Theme.navigationColumnWidth
    color: Theme.colorOnInverseSurface

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8
        WorkspaceSelector { Layout.fillWidth: true }
        ListView {
            objectName: "destinations"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 4
            clip: true
            model: column.model.state.destinations
            delegate: Button {
                id: entry
                required property flatlandDestinationEntry modelData
                required property int index
                objectName: "destination_" + modelData.name
                width: column.width - 16
                height: 40
                flat: true
                readonly property bool selected: entry.index === column.model.state.selectedIndex
                readonly property int destination: modelData.destination
                background: Rectangle {
                    radius: Theme.borderRadius
                    color: entry.selected ? Theme.tertiaryContainer : Theme.withAlpha(Theme.tertiaryContainer, 0)
                }
                contentItem: Row {
                    spacing: 10
                    leftPadding: 4
                    Item {
                        width: 22; height: 22
                        anchors.verticalCenter: parent.verticalCenter
                        TintedIcon {
                            visible: entry.destination === FlatlandKinds.Scenes || entry.destination === FlatlandKinds.Dev
                            path: entry.destination === FlatlandKinds.Dev ? Icons.code : Icons.stackedSquares
                            color: Theme.primary
                            size: 22
                        }
                        Image {
                            visible: entry.destination === FlatlandKinds.Assets || entry.destination === FlatlandKinds.Settings
                            anchors.fill: parent
                            source: entry.destination === FlatlandKinds.Settings ? Theme.settingsTabIcon : Theme.assetsTabIcon
                            sourceSize.width: 44
                            sourceSize.height: 44
                        }
                    }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.label
                        color: Theme.colorOnBackground
                        font.pixelSize: Theme.labelLargeSize
                        font.weight: Theme.labelLargeWeight
                    }
                }
                onClicked: column.model.tapDestination(entry.index)
            }
        }
        Button {
            id: profile
            objectName: "profileMenuAnchor"
            visible: column.model.state.profileShown
            Layout.fillWidth: true
            flat: true
            background: Item {}
            contentItem: RowLayout {
                spacing: 10
                DisplayPicture {
                    pictureUrl: column.model.state.profilePicture
                    displayName: column.model.state.profileInitials
                }
                PlainText {
                    objectName: "profileName"
                    Layout.fillWidth: true
                    text: column.model.state.profileName
                    elide: Text.ElideRight
                    color: Theme.colorOnBackground
                    font.pixelSize: Theme.labelLargeSize
                    font.weight: Theme.labelLargeWeight
                }
            }
            property T.Popup menu: null
            onClicked: {
                if (!menu) menu = profileMenu.component().createObject(profile, { model: column.model }) as T.Popup
                if (menu) menu.visible ? menu.close() : menu.open()
            }
            ModuleType { id: profileMenu; module: "Vorlane.Flatland"; type: "ProfileMenu" }
        }
    }
}
