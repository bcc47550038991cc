pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common
import Vorlane.Renders

// "Create Render" for one take of the shown version: resolution, output type, the cost against the
// credit balance, and the request.
ModalRoute {
    id: route
    objectName: "renderDialog"
    property real takeId: 0
    property real versionId: 0

    readonly property RenderDialogModel renderModel: RenderDialogModel {
        takeId: route.takeId
        versionId: route.versionId
        onCloseRequested: route.pop()
    }

    background: Rectangle { color: Theme.surface; radius: Theme.dialogRadius }
    contentItem: shownContent
    // Built at once, ids and all, and handed to the deferred contentItem.
    readonly property Item shownContent: Item {
        id: page
        objectName: "renderDialogPage"
        readonly property RenderDialogModel model: route.renderModel
        implicitWidth: 400
        implicitHeight: 440

        Column {
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 12
            Text {
                text: "Create Render"
                textFormat: Text.PlainText
                color: Theme.colorOnBackground
                font.pixelSize: Theme.titleLargeSize
                font.weight: Font.DemiBold
            }
            InfoChip { objectName: "renderVersionChip"; text: route.renderModel.state.versionLabel; visible: text.length > 0 }
            Item { width: 1; height: 4 }
            Text {
                text: "RESOLUTION"
                textFormat: Text.PlainText
                color: Theme.colorOnSurfaceVariant
                font.pointSize: 13
                font.weight: Font.Medium
            }
            Row {
                Repeater {
                    model: route.renderModel.state.resolutions
                    delegate: SelectionChip {
                        id: resolutionChip
                        required property renderDialogChoice modelData
                        objectName: "resolutionChip_" + modelData.label
                        label: modelData.label
                        selected: modelData.selected
                        onTapped: route.renderModel.selectResolution(resolutionChip.modelData.key)
                    }
                }
            }
            Text {
                text: "OUTPUT TYPE"
                textFormat: Text.PlainText
                color: Theme.colorOnSurfaceVariant
                font.pointSize: 13
                font.weight: Font.Medium
            }
            Row {
                Repeater {
                    model: route.renderModel.state.outputTypes
                    delegate: SelectionChip {
                        id: outputChip
                        required property renderDialogChoice modelData
                        objectName: "outputChip_" + modelData.label
                        label: modelData.label
                        selected: modelData.selected
                        minimumWidth: 150
                        onTapped: route.renderModel.selectOutputType(outputChip.modelData.key)
                    }
                }
            }
            Text {
                text: "CREDITS"
                textFormat: Text.PlainText
                color: Theme.colorOnSurfaceVariant
                font.pointSize: 13
                font.weight: Font.Medium
            }
            Text {
                objectName: "renderEstimate"
                text: route.renderModel.state.estimateText
                textFormat: Text.PlainText
                color: route.renderModel.state.affordable ? Theme.colorOnBackground : Theme.sceneErrorRed
                font.pointSize: 21
                font.weight: Font.Bold
                font.family: route.renderModel.estimateFamily
            }
        }
        Row {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 24
            spacing: 12
            DialogCancelButton { objectName: "renderCancel"; callback: function() { route.pop() } }
            DialogButton {
                objectName: "renderButton"
                label: "Render"
                callback: function() { route.renderModel.render(page) }
                opacity: route.renderModel.state.canRender ? 1 : 0.5
                enabled: route.renderModel.state.canRender
            }
        }
    }
}
