pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common
import Vorlane.ScenesTab

// The first page of the Scenes tab: the header, the column titles and the paged list of the
// selected workspace's scenes. Every visibility after the first refreshes the list.
Rectangle {
    id: root
    objectName: "scenesTabRoot"
    color: Theme.background
    readonly property ScenesListModel model: ScenesListModel {}
    // A card was clicked: the tab opens the scene's page with what the card knew of the scene
    // (`peek`: composableUid and sceneName).
    signal openScene(real composableId, var peek)

    // Told when the page comes on screen or leaves it, not on every resize.
    readonly property bool onScreen: visible && width > 0 && height > 0
    // What was told last: made over several turns, the page can come on screen before it is
    // complete, and that is one visibility, not two (the second would refresh the first load).
    property bool toldOnScreen: false
    function tellVisibility() {
        if (onScreen === toldOnScreen) return
        toldOnScreen = onScreen
        root.model.visibilityChanged(onScreen ? 1 : 0)
    }
    onOnScreenChanged: tellVisibility()
    Component.onCompleted: tellVisibility()

    component ColumnTitle: Item {
        id: title
        property string text
        property bool inset: true
        property bool divided: true
        implicitHeight: 38
        Rectangle {
            visible: title.divided
            width: 1
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.topMargin: 5
            anchors.bottomMargin: 5
            color: Theme.dividerGlass10
        }
        PlainText {
            anchors.fill: parent
            anchors.leftMargin: title.inset ? 16 : 0
            verticalAlignment: Text.AlignVCenter
            text: title.text
            elide: Text.ElideRight
            color: Theme.withAlpha(Theme.colorOnBackground, 0.2)
            font.pixelSize: 12
        }
    }

    Column {
        id: top
        width: parent.width
        SceneTabHeader { width: parent.width }
        Rectangle { width: parent.width; height: 1; color: Theme.dividerGlass8 }
        Row {
            objectName: "sceneColumnTitles"
            width: parent.width
            leftPadding: 16
            rightPadding: 16
            ColumnTitle {
                width: parent.width - 32 - 130 - 130 - 120 - 200
                text: "NAME"
                inset: false
                divided: false
            }
            ColumnTitle { width: 130; text: "TAKE COUNT" }
            ColumnTitle { width: 130; text: "RENDER COUNT" }
            ColumnTitle { width: 120; text: "HUB EDITING" }
            ColumnTitle { width: 200; text: "LAST UPDATED" }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.dividerGlass8 }
    }

    InfiniteScrollPagedBuilder {
        id: feedView
        objectName: "scenesList"
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        feed: root.model.feed as PagedFeedModel
        displayType: ContentDisplayTypes.list()
        itemsLabel: "Scenes"
        emptyView: Component {
            Item {
                implicitHeight: 240
                PlainText {
                    objectName: "noScenesFound"
                    anchors.centerIn: parent
                    text: "No Scenes Found"
                    color: Theme.withAlpha(Theme.colorOnBackground, 0.5)
                    font.pixelSize: Theme.bodyMediumSize
                }
            }
        }
        delegate: SceneCard {
            scenes: root.model
            flickable: feedView.flickable ? feedView.flickable : null
            onClicked: root.openScene(composableId, pagePeek())
        }
    }
}
