pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Renders
import Vorlane.SceneDetail
import Vorlane.SceneFiles
import Vorlane.Takes

// One scene's page: the header (always, so the way back stays), then the status panel, the tab
// bar and the chosen tab's list once a version can be shown.
Rectangle {
    id: page
    objectName: "sceneDetail"
    property real composableId: 0
    property string composableUid
    // The name the scenes list showed.
    property string sceneName
    property date updatedAt
    // {id, updatedAt} of the versions the scenes list knew.
    property var versionPeeks: []
    // The main window's header indicators.
    property Component indicators: null
    readonly property SceneDetailModel model: SceneDetailModel {
        composableId: page.composableId
        composableUid: page.composableUid
        peekName: page.sceneName
        updatedAt: page.updatedAt
        versionPeeks: page.versionPeeks
        onPopRequested: page.leave()
    }
    color: Theme.background

    function leave() {
        const nav = page.StackView.view
        if (nav && nav.currentItem === page) nav.pop()
    }
    // Opens a render's page over this one; `peek` is {id, uid, updatedAt, thumbnailUrl,
    // aspectRatio, renderTypeKey}.
    function openRender(peek) {
        const nav = page.StackView.view
        return nav ? nav.push(renderDetail, { peek: peek }) : null
    }
    Component { id: renderDetail; RenderDetail {} }

    SceneDetailHeader {
        id: header
        width: parent.width
        sceneName: page.model.state.sceneName
        indicators: page.indicators
        onBack: page.leave()
    }
    BusyIndicator {
        objectName: "sceneDetailLoading"
        visible: page.model.state.body === SceneDetailKinds.Loading
        running: visible
        anchors.centerIn: parent
        width: 40
        height: 40
        palette.dark: Theme.sceneAccentBlue
    }
    Column {
        visible: page.model.state.body === SceneDetailKinds.Error
        anchors.centerIn: parent
        spacing: 16
        ErrorBox {
            objectName: "sceneDetailError"
            anchors.horizontalCenter: parent.horizontalCenter
            message: page.model.state.errorMessage
        }
        // A load that failed (the service out of reach, a refusal) is tried again on request.
        HeaderButton {
            objectName: "sceneDetailRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "Retry"
            action: () => page.model.retry()
        }
    }
    // The service answered that it has no such scene (deleted meanwhile, or never this account's).
    PlainText {
        objectName: "sceneDetailNotFound"
        visible: page.model.state.body === SceneDetailKinds.NotFound
        anchors.centerIn: parent
        text: "Scene not found"
        color: Theme.withAlpha(Theme.colorOnBackground, 0.5)
        font.pixelSize: Theme.bodyMediumSize
    }
    ComponentSlot {
        objectName: "versionedSceneDetail"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: page.model.state.body === SceneDetailKinds.Versioned ? versioned : null
    }

    // The versioned body reads the page it belongs to.
    Component {
        id: versioned
        Item {
            id: body
            anchors.fill: parent
            readonly property real versionId: page.model.state.shownVersionId
            Item {
                id: panel
                x: 24
                y: 8
                width: parent.width - 48
                height: Math.max(80, info.implicitHeight)
                Rectangle { anchors.fill: parent; radius: 8; color: Theme.cardBackground2; opacity: 0.2 }
                SceneDetailInfo {
                    id: info
                    width: parent.width
                    anchors.verticalCenter: parent.verticalCenter
                    composableId: page.composableId
                    versionId: body.versionId
                }
            }
            VorlaneTabBar {
                id: tabBar
                anchors.top: panel.bottom
                width: parent.width
                tabs: page.model.state.tabs
                selectedKey: page.model.state.tabMode
                onSelected: key => page.model.selectTab(key)
            }
            Flickable {
                id: scroll
                objectName: "sceneDetailScroll"
                anchors.top: tabBar.bottom
                anchors.topMargin: 2
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true
                contentHeight: Math.max(height + 1, tabContent.implicitHeight)
                boundsBehavior: Flickable.DragOverBounds
                // The tab shown, as wide as the page and fading in.
                ComponentSlot {
                    id: tabContent
                    width: parent.width
                    sourceComponent: page.model.state.tabMode === SceneDetailKinds.Renders ? renders
                                   : page.model.state.tabMode === SceneDetailKinds.SceneFiles ? sceneFiles : takes
                    onItemChanged: if (tabContent.item) {
                        tabContent.item.opacity = 0
                        fadeIn.target = tabContent.item
                        fadeIn.restart()
                    }
                    NumberAnimation { id: fadeIn; property: "opacity"; to: 1; duration: 120 }
                }
            }
            Component {
                id: takes
                TakeView {
                    composableId: page.composableId
                    composableUid: page.model.state.composableUid
                    versionId: page.model.state.takesVersionId
                }
            }
            Component {
                id: renders
                RenderView {
                    composableId: page.composableId
                    composableUid: page.model.state.composableUid
                    scrollView: scroll
                    openRender: peek => page.openRender(peek)
                }
            }
            Component {
                id: sceneFiles
                SceneFilesView { composableUid: page.model.state.composableUid; versionId: body.versionId }
            }
        }
    }
}
