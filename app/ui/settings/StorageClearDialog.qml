import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Settings

// "Delete" empties one cache; while its holder is busy the dialog shows a ring and no buttons.
ModalRoute {
    id: route
    property int storage: SettingsTabModel.Network
    // The tab's SettingsTabModel, handed over when the dialog is made.
    property var model
    readonly property bool deps: storage === SettingsTabModel.Deps
    readonly property bool busy: model ? (deps ? model.state.depsBusy : model.state.networkBusy) : true

    Connections {
        target: route.model
        function onCleared(storage) {
            if (storage === route.storage && !route.closing) Dialogs.closeRoute(route)
        }
    }
    DialogFrame {
        initialPage: DialogPage {
            id: page
            objectName: route.deps ? "depsStorageDialog" : "networkStorageDialog"
            route: route
            title: route.deps ? "Delete Dependency Cache" : "Delete Network Cache"
            implicitWidth: 450
            implicitHeight: route.busy ? 170 : 150
            Item {
                width: parent.width
                height: route.busy ? busyColumn.height : idleText.height
                Text {
                    textFormat: Text.PlainText
                    id: idleText
                    objectName: "storageDialogText"
                    visible: !route.busy
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: route.deps ? "This cache contains files used to open scenes in Blender."
                                     : "This cache contains data used to speed up the loading of feeds."
                    color: Theme.colorOnBackground
                    font.pixelSize: Theme.bodyMediumSize
                }
                Column {
                    id: busyColumn
                    visible: route.busy
                    width: parent.width
                    spacing: 16
                    BusyIndicator {
                        objectName: "storageDialogRing"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 32
                        height: 32
                        running: route.busy
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "storageDialogBusyText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: route.deps ? "Clearing Dependencies Cache..." : "Clearing Network Cache..."
                        color: Theme.colorOnBackground
                        font.pixelSize: Theme.bodyMediumSize
                    }
                }
            }
            buttons: [
                DialogCancelButton {
                    objectName: "cancelButton"
                    visible: !route.busy
                    callback: () => route.pop()
                },
                DialogButton {
                    objectName: "deleteButton"
                    visible: !route.busy
                    label: "Delete"
                    callback: () => route.model.clearStorage(route.storage)
                }
            ]
        }
    }
}
