import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Credits

// The credits dialog: a stack of pages at the top right of the window; a tap beside it closes it.
Item {
    id: dialog
    objectName: "creditsDialog"
    width: Window.window ? Window.window.width : 800
    height: Window.window ? Window.window.height : 600

    MouseArea {
        anchors.fill: parent
        onClicked: Dialogs.close(dialog)
    }
    StackView {
        id: pages
        objectName: "creditsPages"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16
        width: 400
        height: currentItem ? currentItem.implicitHeight : 0
        Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        initialItem: rootPage
        pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
        pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
        popEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
        popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
    }
    CreditsDialogPage {
        id: rootPage
        visible: false
        onBuy: {
            const page = pages.push(buyPage) as ExternalCreditsDialogPage
            if (page) page.done.connect(() => pages.pop())
        }
    }
    Component {
        id: buyPage
        ExternalCreditsDialogPage {}
    }
}
