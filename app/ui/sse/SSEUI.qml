import QtQuick

// The event-stream overlay over every page: empty, of zero size.
Item {
    objectName: "sseUi"
    width: 0
    height: 0
}
