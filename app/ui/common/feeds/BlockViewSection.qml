import QtQuick

// One column of a block list: its title, its width (the first column takes what the others
// leave), the padding around its cells, and the cell's view, which is given `item`.
QtObject {
    property string title
    property real width: 0
    property real padding: 0
    property Component cell
}
