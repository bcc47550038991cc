import QtQuick
import Vorlane

ModalRoute {
    id: route
    objectName: "sseReconnectDialog"
    DialogFrame {
        initialPage: SSEReconnectPage { route: route }
    }
}
