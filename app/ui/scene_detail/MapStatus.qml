import QtQuick
import Vorlane.Common
import Vorlane.SceneDetail

// The version action a VersionAction map names; `operate(operation)` runs it on the holders.
Item {
    id: root
    // The map SceneStatus gives for the version state.
    property var action: ({ kind: VersionKinds.ActionKind.Nothing })
    property var operate: null
    // Shown for a version that is not loaded yet.
    property Component fallback: null
    readonly property int kind: action?.kind ?? VersionKinds.ActionKind.Nothing
    function run() { const op = root.operate; if (typeof op === "function") op(root.action.operation) }

    implicitWidth: kind === VersionKinds.ActionKind.Button ? header.implicitWidth : kind === VersionKinds.ActionKind.Cancel ? cancel.implicitWidth
                 : kind === VersionKinds.ActionKind.PlainText ? plain.implicitWidth : kind === VersionKinds.ActionKind.Fallback && fallbackLoader.item ? fallbackLoader.implicitWidth : 0
    implicitHeight: kind === VersionKinds.ActionKind.Nothing ? 0 : 30

    HeaderButton {
        id: header
        visible: root.kind === VersionKinds.ActionKind.Button
        label: root.action.label || ""
        primary: !!root.action.primary
        tooltip: root.action.tooltip || ""
        action: root.action.enabled ? root.run : null
    }
    CancelButton {
        id: cancel
        visible: root.kind === VersionKinds.ActionKind.Cancel
        action: root.action.enabled ? root.run : null
    }
    Text {
        id: plain
        objectName: "statusPlainText"
        visible: root.kind === VersionKinds.ActionKind.PlainText
        height: 30
        verticalAlignment: Text.AlignVCenter
        text: root.kind === VersionKinds.ActionKind.PlainText ? root.action.label : ""
        textFormat: Text.PlainText
        color: Theme.withAlpha(Theme.colorOnBackground, 0.5)
        font.pixelSize: 12
        font.weight: Font.DemiBold
        rightPadding: 10
    }
    Loader {
        id: fallbackLoader
        active: root.kind === VersionKinds.ActionKind.Fallback && root.fallback !== null
        sourceComponent: root.fallback
    }
}
