import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Renders

// "Render" for one take: opens the render dialog with the take and the scene's current version.
// Shown only once that version's record is known.
Item {
    id: cell
    property var item
    property real leftPadding: 0
    readonly property bool shown: item && item.view ? item.view.hasVersionRecord : false
    readonly property bool selected: item ? item.selected : false
    height: parent ? parent.height : 52
    width: parent ? parent.width : 150

    Button {
        id: button
        objectName: "takeRenderButton"
        visible: cell.shown
        x: cell.leftPadding + (cell.width - cell.leftPadding - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 21
        rightPadding: 21
        implicitHeight: 30
        text: "Render"
        contentItem: Text {
            text: button.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: cell.selected ? Theme.sceneAccentBlue : Theme.primary
            font.pixelSize: Theme.bodyMediumSize
            font.weight: Font.DemiBold
        }
        background: Rectangle {
            radius: 8
            color: cell.selected ? Theme.tertiaryFill : Theme.quaternaryFill
            border.width: cell.selected ? 1 : 0
            border.color: Theme.quaternaryFill
            opacity: button.pressed ? 0.7 : 1
        }
        onClicked: cell.openRenderDialog()
    }

    function openRenderDialog() {
        if (!cell.item || !cell.item.view) return null
        return Dialogs.open(button, renderDialogComponent, { takeId: cell.item.takeId, versionId: cell.item.view.versionId })
    }
    Component {
        id: renderDialogComponent
        RenderDialogDialog {}
    }
}
