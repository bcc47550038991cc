import QtQuick
import Vorlane.Common

ModalRoute {
    id: route
    objectName: "sseReconnectDialog"
    DialogFrame {
        initialPage: SSEReconnectPage { route: route }
    }
}
