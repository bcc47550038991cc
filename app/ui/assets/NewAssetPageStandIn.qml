import QtQuick
import Vorlane.Common

// Holds the place of a page of the asset upload slice until it is built; closes with no result.
ModalRoute {
    id: route
    objectName: "newAssetPageStandIn"
    DialogFrame {
        initialPage: Item { implicitWidth: 300; implicitHeight: 200 }
    }
}
