pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common
import Vorlane.RecordMenus

// "Export Take <n>": the take's capture files, ticked and copied from the dependency folder into
// a folder the user picks.
ModalRoute {
    id: route
    objectName: "exportTakeDialog"
    property string title
    property real takeId: 0

    readonly property ExportTakeModel exportModel: ExportTakeModel {
        takeId: route.takeId
        onCloseRequested: route.pop()
    }

    background: Rectangle { color: Theme.surface; radius: Theme.dialogRadius }
    contentItem: shownContent
    // Built at once, ids and all, and handed to the deferred contentItem.
    readonly property Item shownContent: Item {
        id: page
        objectName: "exportTakePage"
        readonly property ExportTakeModel model: route.exportModel
        implicitWidth: 400
        implicitHeight: route.exportModel.state.pageHeight

        Column {
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 12
            Text {
                objectName: "exportTakeTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: route.title
                textFormat: Text.PlainText
                color: Theme.colorOnBackground
                font.pixelSize: Theme.titleLargeSize
                font.weight: Font.DemiBold
            }
            Column {
                width: parent.width
                spacing: 5
                Repeater {
                    model: route.exportModel.state.rows
                    delegate: ExportCheckRow {
                        id: optionRow
                        required property exportCheckItem modelData
                        objectName: "takeOption_" + modelData.label
                        width: parent ? parent.width : 0
                        label: modelData.label
                        ticked: modelData.ticked
                        onToggled: route.exportModel.toggle(optionRow.modelData.key)
                    }
                }
            }
        }
        Row {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 24
            spacing: 12
            DialogCancelButton { objectName: "exportTakeCancel"; callback: function() { route.pop() } }
            DialogButton {
                objectName: "exportTakeConfirm"
                label: "Confirm"
                callback: function() { route.exportModel.confirm(page) }
                opacity: route.exportModel.state.exporting ? 0.5 : 1
                enabled: !route.exportModel.state.exporting
            }
        }
    }
}
