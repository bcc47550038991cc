import QtQuick
import Vorlane.Common

// The root view: the page flow; toasts and dialogs open over it. The theme's background is the
// window's clear colour, not a rectangle: a full-window fill under every page is a draw and a
// pipeline more in the first frame.
Item {
    id: root
    objectName: "rootView"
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
