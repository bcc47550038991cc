import QtQuick
import Vorlane.Common

// One row: title, subtitle under it, and for a row with an action its trailing text and chevron.
Item {
    id: row
    property string title
    property string subtitle
    property string trailing
    // A warning under the subtitle, wrapped; the row grows to hold it.
    property string note
    // A row with an action shows its trailing part and sends activated() on a click.
    property bool actionable: false
    signal clicked()
    signal activated()
    implicitHeight: Math.max(56, texts.implicitHeight + 16)
    onClicked: if (row.actionable) row.activated()

    Column {
        id: texts
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: trailingRow.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            textFormat: Text.PlainText
            objectName: "settingTitle"
            width: parent.width
            text: row.title
            elide: Text.ElideRight
            color: Theme.colorOnBackground
            font.pixelSize: Theme.bodyMediumSize
        }
        PlainText {
            objectName: "settingSubtitle"
            width: parent.width
            text: row.subtitle
            maximumLineCount: 1
            elide: Text.ElideRight
            color: Theme.colorOnSurface
            font.pixelSize: 12
        }
        PlainText {
            objectName: "settingNote"
            width: parent.width
            visible: row.note.length > 0
            text: row.note
            wrapMode: Text.Wrap
            color: Theme.error
            font.pixelSize: 12
        }
    }
    Row {
        id: trailingRow
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        visible: row.actionable
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            visible: row.trailing.length > 0
            text: row.trailing
            color: Theme.colorOnSurface
            font.pixelSize: 12
        }
        TintedIcon {
            anchors.verticalCenter: parent.verticalCenter
            path: Icons.chevronRight
            size: 20
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: row.actionable
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: row.clicked()
    }
}
