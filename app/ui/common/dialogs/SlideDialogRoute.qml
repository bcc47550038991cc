import QtQuick
import QtQuick.Controls
import Vorlane.Common

// A view over a half-dark barrier that fades in while it slides up from 50 px below its place.
Popup {
    id: route
    property Component view
    property var viewProperties: ({})
    property var result
    property bool closing: false
    signal finished(var result)
    function pop(value) { return Dialogs.closeRoute(route, value) }

    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    background: null
    Overlay.modal: Rectangle { color: Theme.slideBarrier }
    readonly property real restY: parent ? Math.round((parent.height - height) / 2) : 0
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: restY

    // The view keeps the size it gives itself; the dialog takes it.
    contentItem: shownContent
    // Built at once, ids and all, and handed to the deferred contentItem.
    readonly property Item shownContent: Item {
        implicitWidth: viewLoader.item ? Math.max((viewLoader.item as Item).implicitWidth, (viewLoader.item as Item).width) : 0
        implicitHeight: viewLoader.item ? Math.max((viewLoader.item as Item).implicitHeight, (viewLoader.item as Item).height) : 0
        Loader {
            id: viewLoader
            sourceComponent: route.view
            onLoaded: { for (const key in route.viewProperties) item[key] = route.viewProperties[key] }
        }
    }
    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
            NumberAnimation { property: "y"; from: route.restY + 50; to: route.restY; duration: 200; easing.type: Easing.OutCubic }
        }
    }
    exit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; to: 0; duration: 200; easing.type: Easing.OutCubic }
            NumberAnimation { property: "y"; to: route.restY + 50; duration: 200; easing.type: Easing.OutCubic }
        }
    }
    onAboutToHide: closing = true
}
