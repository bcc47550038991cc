import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorlane.Common
import Vorlane.Assets
import Vorlane.Flatland
import Vorlane.Settings

// The main window: the navigation column, a hairline, the four pages, and the end drawer with the
// panel its mode names.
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
                sourceComponent: Component { AssetsTab {} }
            }
            Loader {
                objectName: "settingsTabLoader"
                active: false
                readonly property bool current: StackLayout.isCurrentItem
                onCurrentChanged: if (current) active = true
                Component.onCompleted: if (current) active = true
                sourceComponent: Component { SettingsTab {} }
            }
            Loader {
                objectName: "devTabLoader"
                // Built only for an account that may see it, and kept while it is shown.
                active: flatland.model.state.devPageShown
                sourceComponent: Component { DevTab {} }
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
            sourceComponent: flatland.model.state.endTabMode === FlatlandKinds.Jobs ? jobsPanel
                           : flatland.model.state.endTabMode === FlatlandKinds.SoftwareConnections ? connectionsPanel : null
        }
    }
    Component { id: jobsPanel; ProcessingJobsColumn {} }
    Component { id: connectionsPanel; SoftwareConnectionsColumn {} }
}
