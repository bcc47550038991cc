import QtQuick
import QtQuick.Controls
import Vorlane.Common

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
    }
    Component {
        id: rootPage
        CreditsDialogPage { onBuy: pages.push(buyPage) }
    }
    Component {
        id: buyPage
        ExternalCreditsDialogPage { onDone: pages.pop() }
    }
}
