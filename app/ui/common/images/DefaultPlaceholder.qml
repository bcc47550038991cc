import QtQuick

// A box of one colour that takes all the space it is given.
Rectangle {
    anchors.fill: parent
}
