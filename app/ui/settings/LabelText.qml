import QtQuick
import Vorlane.Common

// A label in a 200 wide box; a longer one runs past the box rather than being cut.
Item {
    property string label
    implicitWidth: 200
    implicitHeight: labelText.implicitHeight
    Text {
        textFormat: Text.PlainText
        id: labelText
        width: parent.width
        text: parent.label + " : "
        color: Theme.colorOnBackground
        font.pixelSize: Theme.bodyMediumSize
    }
}
