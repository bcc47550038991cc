pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.SceneDetail

// A row of text tabs with an accent bar under the selected one. The caller keeps the selection.
Item {
    id: root
    objectName: "vorlaneTabBar"
    // The page's tabs (sceneDetailTab), in order: the key selects one.
    property var tabs: []
    property int selectedKey: -1
    signal selected(int key)
    implicitHeight: flick.height + 12 + 1

    component TabButtonItem: AbstractButton {
        id: tab
        property int key
        property string name
        property string label
        property bool isSelected: false
        objectName: "tab_" + name
        implicitWidth: labelText.implicitWidth + 24
        implicitHeight: labelText.implicitHeight + 10 + 3 + 8
        opacity: pressed ? 0.7 : 1
        contentItem: shownContent
        // Built at once, ids and all, and handed to the deferred contentItem.
        readonly property Item shownContent: Item {
            PlainText {
                id: labelText
                x: 12
                y: 4
                text: tab.label
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: tab.isSelected ? Theme.colorOnSurface : Theme.sceneTabUnselected
            }
            Rectangle {
                objectName: "tabBar_" + tab.name
                x: labelText.x
                y: labelText.y + labelText.height + 10
                width: labelText.width
                height: 3
                radius: 1.5
                color: Theme.sceneAccentBlue
                opacity: tab.isSelected ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 240 } }
            }
        }
        background: null
    }

    Flickable {
        id: flick
        x: 6
        y: 12
        width: Math.min(row.implicitWidth, root.width - 6)
        height: row.implicitHeight
        contentWidth: row.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        clip: true
        Row {
            id: row
            Repeater {
                model: root.tabs
                TabButtonItem {
                    required property sceneDetailTab modelData
                    key: modelData.key
                    name: modelData.name
                    label: modelData.label
                    isSelected: modelData.key === root.selectedKey
                    onClicked: root.selected(modelData.key)
                }
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.dividerGlass8
    }
}
