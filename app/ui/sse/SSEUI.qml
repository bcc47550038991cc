import QtQuick
import Vorlane.Common
import Vorlane.Sse

// The event-stream overlay over every page: empty, of zero size. When the stream gives up it
// shows the reconnect dialog; closing it, by its button or the barrier, starts a new stream.
Item {
    id: layer
    objectName: "sseUi"
    width: 0
    height: 0

    readonly property SSEUIModel model: SSEUIModel {
        onFinalFailure: layer.showReconnectDialog()
    }

    function showReconnectDialog() {
        const dialog = Dialogs.showSSEReconnectDialog(layer) as SSEReconnectDialog
        // Outside a window nobody could close it: reconnect at once.
        if (!dialog) {
            layer.model.reconnect()
            return
        }
        dialog.finished.connect(() => layer.model.reconnect())
    }
}
