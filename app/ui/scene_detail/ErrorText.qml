import QtQuick
import Vorlane.Common

// A failed step: the red mark, the title, the message and, with a stack trace, the hint that a tap
// shows the details. Only with both a message and a trace does a tap open them.
Item {
    id: root
    property string title
    property string message: ""
    property bool hasMessage: false
    property string stackTrace: ""
    property bool hasStackTrace: false
    property string detailsHeader: ""
    readonly property bool opensDetails: hasMessage && hasStackTrace
    signal detailsRequested()
    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 32

    function openDetails() {
        if (!opensDetails) return null
        return Dialogs.open(root, detailsDialog, { title: root.title, message: root.message,
                                                   stackTrace: root.stackTrace, detailsHeader: root.detailsHeader })
    }
    Component { id: detailsDialog; ErrorDetailsDialog {} }

    Rectangle { anchors.fill: parent; radius: 10; color: "transparent" }
    MouseArea {
        objectName: "errorTextTap"
        anchors.fill: parent
        cursorShape: root.opensDetails ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.openDetails()
    }
    Row {
        id: row
        x: 16
        y: 16
        spacing: 8
        TintedIcon {
            anchors.verticalCenter: parent.verticalCenter
            path: "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-2h2v2zm0-4h-2V7h2v6z"
            size: 28
            color: Theme.sceneErrorRed
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "errorTitle"
                text: root.title
                textFormat: Text.PlainText
                color: Theme.colorOnBackground
                font.pixelSize: 16
            }
            Text {
                objectName: "errorMessage"
                visible: root.hasMessage
                text: root.message
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                width: Math.min(implicitWidth, 420)
                color: Theme.withAlpha(Theme.colorOnBackground, 0.5)
                font.pixelSize: 12
            }
            Text {
                objectName: "errorTapHint"
                visible: root.hasStackTrace
                text: "Tap to see full error details"
                textFormat: Text.PlainText
                color: Theme.withAlpha(Theme.colorOnBackground, 0.3)
                font.pixelSize: 12
            }
        }
    }
}
