import QtQuick

// A plain box of one colour; a new colour fades in over 300 ms.
Rectangle {
    objectName: "mediaPlaceholder"
    Behavior on color { ColorAnimation { duration: 300 } }
}
