import QtQuick
import QtQuick.Controls
import Vorlane.Common

// One render's page on the scene page's navigator: its media on black, and a round back button
// in the top-left corner that stays whatever the render's state.
Rectangle {
    id: page
    objectName: "renderDetail"
    // {id, uid, updatedAt, thumbnailUrl, aspectRatio, renderTypeKey}
    property var peek
    color: Theme.renderPageBackground

    function leave() {
        const nav = page.StackView.view
        if (nav && nav.currentItem === page) nav.pop()
    }

    RenderPage {
        anchors.fill: parent
        peek: page.peek
    }
    Item {
        objectName: "renderDetailBar"
        width: 12 + 40 + 16
        height: 72
        Rectangle {
            objectName: "renderDetailBack"
            x: 12
            y: 16
            width: 40
            height: 40
            radius: 20
            color: Theme.cardBackground2
            TintedIcon { x: 4; y: 4; path: Icons.chevronLeft; size: 32; color: Theme.colorOnTertiary }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: page.leave() }
        }
    }
}
