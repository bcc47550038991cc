import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The left side of the status panel for a VersionProgress map: a progress line, an error, or the
// version's information.
Item {
    id: root
    property var progress: ({ kind: "nothing" })
    // The version information, given by the scene page.
    property Component versionInfo: null
    property Component fallback: null
    readonly property string kind: progress ? progress.kind : "nothing"
    readonly property bool building: kind === "building" || kind === "testRender"
    implicitWidth: building ? buildingLine.implicitWidth : kind === "generic" ? genericLine.implicitWidth
                 : kind === "error" ? errorLine.implicitWidth : extra.item ? extra.implicitWidth : 0
    implicitHeight: building ? buildingLine.implicitHeight : kind === "generic" ? genericLine.implicitHeight
                  : kind === "error" ? errorLine.implicitHeight : extra.item ? extra.implicitHeight : 0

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
        visible: root.kind === "generic"
        title: root.kind === "generic" ? root.progress.title : ""
        BusyIndicator { width: 28; height: 28; running: genericLine.visible }
    }
    ErrorText {
        id: errorLine
        visible: root.kind === "error"
        title: visible ? root.progress.title : ""
        message: visible ? root.progress.message : ""
        hasMessage: visible && root.progress.hasMessage
        stackTrace: visible ? root.progress.stackTrace : ""
        hasStackTrace: visible && root.progress.hasStackTrace
        detailsHeader: visible ? root.progress.detailsHeader : ""
    }
    ComponentSlot {
        id: extra
        sourceComponent: root.kind === "versionInfo" ? root.versionInfo
                       : root.kind === "fallback" ? root.fallback : null
    }
}
