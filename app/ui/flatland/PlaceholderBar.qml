import QtQuick

// A rounded bar standing for a text not loaded yet.
Rectangle {
    property color fill
    radius: 16
    color: fill
}
