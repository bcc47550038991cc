import QtQuick
import Vorlane.Common
import Vorlane.SceneDetail
import Vorlane.ScenesTab
import Vorlane.VersionReset

// The version action buttons and progress lines, one row each, for screenshots.
Rectangle {
    id: root
    color: Theme.background
    width: 720
    height: column.implicitHeight + 24
    property var actions: []
    property var progressItems: []
    property var tooltips: []
    property var operated: []

    Column {
        id: column
        x: 12
        y: 12
        spacing: 6
        Repeater {
            model: root.actions
            delegate: Row {
                required property var modelData
                spacing: 12
                height: 34
                Text { width: 200; text: modelData.name; color: Theme.colorOnSurface; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
                MapStatus {
                    objectName: "mapStatus_" + modelData.name
                    anchors.verticalCenter: parent.verticalCenter
                    action: modelData.action
                    operate: function(op) { root.operated = root.operated.concat([op]) }
                }
            }
        }
        Repeater {
            model: root.tooltips
            delegate: ToolTipBox { required property var modelData; text: modelData }
        }
        Repeater {
            model: root.progressItems
            delegate: MapCVProgress {
                required property var modelData
                objectName: "progress_" + modelData.name
                progress: modelData.progress
                versionInfo: Component {
                    VersionUpdatedInfo { contentVersion: 3; relativeTime: "2 days ago"; platformSuffix: " from Blender" }
                }
            }
        }
    }
}
