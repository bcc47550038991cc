import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorlane.Common
import Vorlane.Flatland

// The main window: the navigation column, a hairline, the four pages, and the end drawer with the
// panel its mode names. Only the scenes list shows at start: the other pages and the panels are
// named by type, so that none of their documents loads before they first show.
Rectangle {
    id: flatland
    objectName: "flatlandPage"
    color: Theme.background
    readonly property FlatlandModel model: FlatlandModel {
        onOpenEndDrawerRequested: endDrawer.open()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        TabColumn {
            Layout.fillHeight: true
            model: flatland.model
        }
        Rectangle {
            objectName: "columnSeparator"
            Layout.fillHeight: true
            implicitWidth: 1
            color: Theme.outlineVariant
        }
        StackLayout {
            id: pages
            objectName: "pageView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: flatland.model.state.selectedIndex
            ScenesTab { model: flatland.model }
            // Built when first shown, then kept while other tabs show.
            Loader {
                objectName: "assetsTabLoader"
                active: false
                readonly property bool current: StackLayout.isCurrentItem
                onCurrentChanged: if (current) active = true
                Component.onCompleted: if (current) active = true
                sourceComponent: active ? assetsTab.component() : null
            }
            Loader {
                objectName: "settingsTabLoader"
                active: false
                readonly property bool current: StackLayout.isCurrentItem
                onCurrentChanged: if (current) active = true
                Component.onCompleted: if (current) active = true
                sourceComponent: active ? settingsTab.component() : null
            }
            Loader {
                objectName: "devTabLoader"
                // Built only for an account that may see it, and kept while it is shown.
                active: flatland.model.state.devPageShown
                sourceComponent: active ? devTab.component() : null
            }
        }
    }

    Drawer {
        id: endDrawer
        objectName: "endDrawer"
        edge: Qt.RightEdge
        width: Theme.endDrawerWidth
        height: flatland.height
        background: Rectangle { color: Theme.surface }
        Loader {
            id: panelLoader
            anchors.fill: parent
            objectName: "endDrawerContent"
            // The panel lives while the drawer shows: each opening starts its feed again.
            active: endDrawer.visible
            onLoaded: (panelLoader.item as EndDrawerPanel).closeRequested.connect(endDrawer.close)
            sourceComponent: !active ? null
                           : flatland.model.state.endTabMode === FlatlandKinds.Jobs ? jobsPanel.component()
                           : flatland.model.state.endTabMode === FlatlandKinds.SoftwareConnections ? connectionsPanel.component() : null
        }
    }
    ModuleType { id: assetsTab; module: "Vorlane.Assets"; type: "AssetsTab" }
    ModuleType { id: settingsTab; module: "Vorlane.Settings"; type: "SettingsTab" }
    ModuleType { id: devTab; module: "Vorlane.Settings"; type: "DevTab" }
    ModuleType { id: jobsPanel; module: "Vorlane.Flatland"; type: "ProcessingJobsColumn" }
    ModuleType { id: connectionsPanel; module: "Vorlane.Flatland"; type: "SoftwareConnectionsColumn" }
}
