import QtQuick
import Vorlane.Common

// The root view: the theme's background, the page flow, and the toast host over everything.
Rectangle {
    id: root
    objectName: "rootView"
    color: Theme.background
    readonly property string breakpoint: Theme.breakpoint(width)
    property alias toasts: toastHost

    // Controls take their colours from the window, popups and dialogs parented to it included.
    Window.onWindowChanged: if (Window.window) Window.window.palette = Theme.controlsPalette

    FlowEntry { anchors.fill: parent }
    ToastHost { id: toastHost }
}
