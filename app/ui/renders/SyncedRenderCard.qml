import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.RecordMenus
import Vorlane.Renders

// A synced render's card: its graphic, "Render of ..." with its chips, and "Export"; a click
// opens the render's page, a secondary click its menu.
AbstractButton {
    id: synced
    objectName: "syncedRenderCard"
    property RenderCardModel model: null
    hoverEnabled: true
    onHoveredChanged: if (synced.model) synced.model.hovering = synced.hovered
    background: Rectangle { radius: 8; color: Theme.withAlpha(Theme.cardBackground2, 0.2) }

    contentItem: shownContent
    // Built at once, ids and all, and handed to the deferred contentItem.
    readonly property Item shownContent: Item {
        Item {
            id: square
            width: parent.height
            height: parent.height
            RenderCardGraphic {
                x: 8
                y: 8
                width: square.width - 16
                height: square.height - 16
                model: synced.model
            }
        }
        Column {
            anchors.left: square.right
            anchors.leftMargin: 8
            anchors.right: exportButton.left
            anchors.rightMargin: 12
            y: 8
            spacing: 6
            PlainText {
                objectName: "renderCardTitle"
                width: parent.width
                elide: Text.ElideRight
                text: synced.model ? synced.model.title : ""
                color: Theme.colorOnBackground
                font.pixelSize: Theme.titleSmallSize
                font.weight: Font.Medium
            }
            Row {
                spacing: 8
                Repeater {
                    objectName: "renderCardChips"
                    model: synced.model ? synced.model.chips : []
                    delegate: InfoChip {
                        required property string modelData
                        objectName: "renderChip_" + modelData
                        text: modelData
                    }
                }
            }
        }
        Button {
            id: exportButton
            objectName: "renderExportButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            leftPadding: 21
            rightPadding: 21
            hoverEnabled: true
            onClicked: Dialogs.open(synced, exportComponent, { renderId: synced.model ? synced.model.renderId : 0 })
            contentItem: PlainText {
                objectName: "renderExportLabel"
                text: "Export"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: Theme.bodyMediumSize
                font.weight: Font.Medium
                color: synced.model && synced.model.hovering ? Theme.primary : Theme.sceneNotDownloaded
            }
            background: Rectangle {
                implicitHeight: 32
                radius: 8
                color: exportButton.pressed ? Theme.quaternaryFill
                     : synced.model && synced.model.hovering ? Theme.withAlpha(Theme.quaternaryFill, 0.12) : "transparent"
            }
        }
    }

    MouseArea {
        id: menuArea
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => renderMenu.openAt(menuArea, mouse.x, mouse.y)
    }
    // Only this render is the selection; what the service deleted leaves the list at once.
    RenderMenu {
        id: renderMenu
        context: synced
        renderId: synced.model ? synced.model.renderId : 0
        selection: synced.model && synced.model.uid.length > 0 ? [synced.model.uid] : []
        onDeleted: uids => { if (synced.model) synced.model.rendersDeleted(uids) }
    }

    Component {
        id: exportComponent
        ExportRenderDialog {}
    }
}
