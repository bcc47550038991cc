import QtQuick
import QtQuick.Controls
import Vorlane.Common

// Asks before the studio preview is made again, and whether to render again too. "Rerender"
// starts checked at every opening; Confirm calls back once, with the box's value, and closes.
ModalRoute {
    id: route
    objectName: "regenerateSplatDialog"
    property string title
    property string message
    property var confirmAction: null
    property bool rerender: true
    property bool confirmed: false

    DialogFrame {
        initialPage: Item {
            implicitWidth: 280
            implicitHeight: 230
            Column {
                anchors.top: parent.top
                anchors.topMargin: 24
                width: parent.width
                spacing: 16
                Text {
                    objectName: "dialogTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: route.title
                    textFormat: Text.PlainText
                    color: Theme.colorOnBackground
                    font.pixelSize: Theme.titleMediumSize
                    font.weight: Font.Medium
                }
                Text {
                    objectName: "dialogMessage"
                    x: 12
                    width: parent.width - 24
                    height: 60
                    text: route.message
                    textFormat: Text.StyledText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.colorOnBackground
                    font.pixelSize: Theme.bodyMediumSize
                }
            }
            CheckBox {
                objectName: "rerenderCheckBox"
                x: 12
                y: 150 - height
                height: 35
                text: "Rerender"
                checked: route.rerender
                onToggled: route.rerender = checkState !== Qt.Unchecked
            }
            Row {
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                DialogButton {
                    objectName: "cancelButton"
                    label: "Cancel"
                    width: 105
                    fill: Theme.tertiary
                    callback: () => route.pop()
                }
                DialogButton {
                    objectName: "confirmButton"
                    label: "Confirm"
                    width: 105
                    callback: () => {
                        if (route.confirmed) return
                        route.confirmed = true
                        const act = route.confirmAction
                        if (typeof act === "function") act(route.rerender)
                        route.pop()
                    }
                }
            }
        }
    }
}
