import QtQuick
import Vorlane.Common

// Details of an asset are edited in the phone app.
ModalRoute {
    id: route
    objectName: "assetDetailUpdateDialog"
    DialogFrame {
        initialPage: DialogPage {
            route: route
            title: "Asset Detail Update"
            implicitWidth: 450
            implicitHeight: 150
            Text {
                width: parent.width
                text: "Asset detail update is currently available on Vorlane app."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colorOnBackground
                font.pixelSize: Theme.bodyMediumSize
            }
            buttons: [
                DialogButton { objectName: "okButton"; label: "OK"; callback: () => route.pop() }
            ]
        }
    }
}
