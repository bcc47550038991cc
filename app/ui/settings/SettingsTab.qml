import QtQuick
import Vorlane.Common
import Vorlane.Settings

// The settings page: the header bar over the list of rows.
Rectangle {
    id: tab
    objectName: "settingsTab"
    color: Theme.background
    SettingsTabHeader {
        id: header
        width: parent.width
    }
    SettingsView {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
    }
}
