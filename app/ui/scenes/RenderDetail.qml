import QtQuick
import QtQuick.Controls
import Vorlane.Common

// Holds the render page's place until it is built: a black page with the way back.
Rectangle {
    id: page
    objectName: "renderDetail"
    // {id, uid, updatedAt, thumbnailUrl, aspectRatio, renderTypeKey}
    property var peek
    color: Theme.sceneShadeStrong

    ToolButton {
        objectName: "renderDetailBack"
        x: 16
        y: 16
        width: 40
        height: 40
        onClicked: {
            const nav = page.StackView.view
            if (nav && nav.currentItem === page) nav.pop()
        }
        contentItem: PlainText {
            text: "Back"
            color: Theme.colorOnBackground
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
