import QtQuick
import Vorlane.Common
import Vorlane.Flatland

// A render card's body: the progress of its status, then status, type, credits and priority.
Column {
    id: table
    property JobCardModel card
    readonly property bool synced: table.card !== null && table.card.state.synced

    Item {
        objectName: "renderProgressArea"
        width: table.width
        height: 60
        JobProgressBar {
            objectName: "renderProgressBar"
            visible: table.synced && table.card.state.progressKind === JobCardKinds.Bar
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            value: table.card ? table.card.state.progressValue : -1
            leftText: table.card ? table.card.state.progressLeft : ""
            rightText: table.card ? table.card.state.progressRight : ""
        }
        Rectangle {
            objectName: "renderMessageBox"
            visible: table.synced && table.card.state.progressKind === JobCardKinds.Message
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            radius: 8
            color: Theme.errorMessageBox
            PlainText {
                objectName: "renderMessage"
                anchors.fill: parent
                anchors.margins: 8
                verticalAlignment: Text.AlignVCenter
                text: table.card ? table.card.state.message : ""
                wrapMode: Text.Wrap
                color: Theme.jobsMessageText
                font.pixelSize: 13
            }
        }
    }
    // Four cells of equal width, each its label over its value.
    Row {
        id: cells
        width: table.width
        readonly property real cellWidth: cells.width / 4
        component InfoCell: Column {
            id: cell
            property string label
            property string value
            property bool failed: false
            spacing: 5
            PlainText {
                text: cell.label.toUpperCase() + ":"
                color: Theme.jobsCellLabel
                font.pixelSize: 12
                font.weight: Font.Medium
            }
            Row {
                spacing: 3
                TintedIcon {
                    visible: cell.failed
                    anchors.verticalCenter: parent.verticalCenter
                    path: Icons.errorOutline
                    size: 16
                    color: Theme.jobsErrorIcon
                }
                PlainText {
                    objectName: "cellValue"
                    width: cell.width - 16 - (cell.failed ? 19 : 0)
                    text: cell.value
                    elide: Text.ElideRight
                    color: Theme.jobsCellValue
                    font.pixelSize: 12
                }
            }
        }
        InfoCell {
            objectName: "statusCell"
            width: cells.cellWidth
            label: "Status"
            value: table.synced ? table.card.state.statusText : "-"
            failed: table.synced && table.card.state.failed
        }
        InfoCell { objectName: "typeCell"; width: cells.cellWidth; label: "Type"; value: table.synced ? table.card.state.typeText : "-" }
        InfoCell { objectName: "creditsCell"; width: cells.cellWidth; label: "Credits"; value: table.synced ? table.card.state.creditsText : "-" }
        InfoCell { objectName: "priorityCell"; width: cells.cellWidth; label: "Priority"; value: "Standard" }
    }
}
