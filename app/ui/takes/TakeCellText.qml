import QtQuick
import Vorlane.Common

// A text cell of the take list, given its row's card model as `item`.
BlockViewText {
    property var item
    height: parent ? parent.height : implicitHeight
    width: parent ? parent.width : implicitWidth
}
