import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Assets

// "My Uploads", the search field (submitted with Enter) and the New Asset button.
Item {
    id: header
    objectName: "assetExploreHeader"
    required property AssetsGridModel model
    implicitHeight: 72

    Text {
        objectName: "assetsTitle"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        text: "My Uploads"
        textFormat: Text.PlainText
        color: Theme.assetTitleText
        font.pixelSize: 20
        font.weight: Font.Medium
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        TextField {
            id: search
            objectName: "assetSearchField"
            width: 240
            height: 30
            placeholderText: "Search"
            placeholderTextColor: Theme.assetSearchHint
            color: Theme.colorOnBackground
            font.pixelSize: Theme.bodySmallSize
            verticalAlignment: TextInput.AlignVCenter
            leftPadding: 10
            background: Rectangle { radius: 8; color: Theme.tertiary }
            onAccepted: header.model.submitSearch(text)
        }
        ButtonWidget {
            objectName: "newAssetButton"
            anchors.verticalCenter: parent.verticalCenter
            callback: () => {
                const route = Dialogs.open(header, newAssetPage, {})
                // The tab may be gone by the time the page closes.
                if (route) route.finished.connect(result => { if (header) header.model.newAssetPageClosed(result === true) })
            }
        }
    }
    Component {
        id: newAssetPage
        NewAssetPageRoute {}
    }
}
