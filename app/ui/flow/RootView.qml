import QtQuick

Rectangle {
    id: root
    objectName: "rootView"
    color: "#121316"
}
