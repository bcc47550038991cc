import QtQuick
import Vorlane.Common

ModalRoute {
    id: route
    objectName: "copyErrorDetailsDialog"
    property string text
    property string kind
    DialogFrame {
        initialPage: CopyErrorDetailsPage { route: route; details: route.text; kind: route.kind }
    }
}
