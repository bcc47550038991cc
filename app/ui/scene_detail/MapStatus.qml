import QtQuick
import Vorlane.Common

// The version action a VersionAction map names; `operate(operation)` runs it on the holders.
Item {
    id: root
    // The map SceneStatus gives for the version state.
    property var action: ({ kind: "nothing" })
    property var operate: null
    // Shown for a version that is not loaded yet.
    property Component fallback: null
    readonly property string kind: action ? action.kind : "nothing"
    function run() { const op = root.operate; if (typeof op === "function") op(root.action.operation) }

    implicitWidth: kind === "button" ? header.implicitWidth : kind === "cancel" ? cancel.implicitWidth
                 : kind === "plainText" ? plain.implicitWidth : kind === "fallback" && fallbackLoader.item ? fallbackLoader.implicitWidth : 0
    implicitHeight: kind === "nothing" ? 0 : 30

    HeaderButton {
        id: header
        visible: root.kind === "button"
        label: root.action.label || ""
        primary: !!root.action.primary
        tooltip: root.action.tooltip || ""
        action: root.action.enabled ? root.run : null
    }
    CancelButton {
        id: cancel
        visible: root.kind === "cancel"
        action: root.action.enabled ? root.run : null
    }
    Text {
        id: plain
        objectName: "statusPlainText"
        visible: root.kind === "plainText"
        height: 30
        verticalAlignment: Text.AlignVCenter
        text: root.kind === "plainText" ? root.action.label : ""
        textFormat: Text.PlainText
        color: Theme.withAlpha(Theme.colorOnBackground, 0.5)
        font.pixelSize: 12
        font.weight: Font.DemiBold
        rightPadding: 10
    }
    Loader {
        id: fallbackLoader
        active: root.kind === "fallback" && root.fallback !== null
        sourceComponent: root.fallback
    }
}
