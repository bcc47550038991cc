import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.SceneDetail

// The left side of the status panel for a VersionProgress map: a progress line, an error, or the
// version's information.
Item {
    id: root
    property var progress: ({ kind: VersionKinds.ProgressKind.Nothing })
    // The version information, given by the scene page.
    property Component versionInfo: null
    property Component fallback: null
    readonly property int kind: progress?.kind ?? VersionKinds.ProgressKind.Nothing
    readonly property bool building: kind === VersionKinds.ProgressKind.Building || kind === VersionKinds.ProgressKind.TestRender
    implicitWidth: building ? buildingLine.implicitWidth : kind === VersionKinds.ProgressKind.Generic ? genericLine.implicitWidth
                 : kind === VersionKinds.ProgressKind.Error ? errorLine.implicitWidth : extra.item ? extra.implicitWidth : 0
    implicitHeight: building ? buildingLine.implicitHeight : kind === VersionKinds.ProgressKind.Generic ? genericLine.implicitHeight
                  : kind === VersionKinds.ProgressKind.Error ? errorLine.implicitHeight : extra.item ? extra.implicitHeight : 0

    ProgressText {
        id: buildingLine
        objectName: "buildingProgress"
        visible: root.building
        title: root.building ? root.progress.title : ""
        subtitle: root.building ? root.progress.subtitle : ""
        SceneBuildingSpinner { progress: root.building ? root.progress.progress : 0; icon: Icons.hammer }
    }
    ProgressText {
        id: genericLine
        objectName: "genericProgress"
        visible: root.kind === VersionKinds.ProgressKind.Generic
        title: root.kind === VersionKinds.ProgressKind.Generic ? root.progress.title : ""
        BusyIndicator { width: 28; height: 28; running: genericLine.visible }
    }
    ErrorText {
        id: errorLine
        visible: root.kind === VersionKinds.ProgressKind.Error
        title: visible ? root.progress.title : ""
        message: visible ? root.progress.message : ""
        hasMessage: visible && root.progress.hasMessage
        stackTrace: visible ? root.progress.stackTrace : ""
        hasStackTrace: visible && root.progress.hasStackTrace
        detailsHeader: visible ? root.progress.detailsHeader : ""
    }
    ComponentSlot {
        id: extra
        sourceComponent: root.kind === VersionKinds.ProgressKind.VersionInfo ? root.versionInfo
                       : root.kind === VersionKinds.ProgressKind.Fallback ? root.fallback : null
    }
}
