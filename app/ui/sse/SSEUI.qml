import QtQuick

// Stand-in for the event-stream reconnect overlay: zero size.
Item {
    objectName: "sseUi"
    width: 0
    height: 0
}
