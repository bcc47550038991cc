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

    // The dialog's end reaches the model itself: no script runs once the layer is gone.
    readonly property SSEUIModel model: SSEUIModel {
        id: streamModel
        onFinalFailure: streamModel.reconnectAfter(Dialogs.showSSEReconnectDialog(layer))
    }
}
