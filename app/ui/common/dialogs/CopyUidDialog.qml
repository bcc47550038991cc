import QtQuick
import Vorlane.Common

ModalRoute {
    id: route
    objectName: "copyUidDialog"
    property string text
    property string kind
    DialogFrame {
        initialPage: CopyUidPage { route: route; textToCopy: route.text; kind: route.kind }
    }
}
