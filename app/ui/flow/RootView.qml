import QtQuick
import Vorlane.Common

// The root view: the theme's background and the page flow; toasts and dialogs open over it.
Rectangle {
    id: root
    objectName: "rootView"
    color: Theme.background
    readonly property string breakpoint: Theme.breakpoint(width)

    // Controls take their colours from the window, popups and dialogs parented to it included. The
    // window clears to the theme's background before it is first shown, so that what a resize
    // uncovers before the page follows is not white.
    Window.onWindowChanged: if (Window.window) {
        Window.window.palette = Theme.controlsPalette
        Window.window.color = Theme.background
    }

    FlowEntry { anchors.fill: parent }
}
