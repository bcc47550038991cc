import QtQuick
import Vorlane.Common

// A leading view, then the title and an optional one-line subtitle.
Item {
    id: root
    property string title
    property string subtitle: ""
    property bool hasSubtitle: subtitle.length > 0
    default property alias leading: leadSlot.data
    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 32

    Row {
        id: row
        x: 16
        y: 16
        spacing: 12
        Item {
            id: leadSlot
            width: childrenRect.width
            height: Math.max(childrenRect.height, texts.implicitHeight)
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "progressTitle"
                text: root.title
                textFormat: Text.PlainText
                color: Theme.colorOnBackground
                font.pixelSize: 16
            }
            Text {
                objectName: "progressSubtitle"
                visible: root.hasSubtitle
                text: root.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.withAlpha(Theme.colorOnBackground, 0.5)
                font.pixelSize: 12
            }
        }
    }
}
