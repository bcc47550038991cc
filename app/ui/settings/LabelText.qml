import QtQuick
import Vorlane.Common

Item {
    property string label
    implicitWidth: 200
    implicitHeight: labelText.implicitHeight
    Text {
        id: labelText
        width: parent.width
        text: parent.label + " : "
        elide: Text.ElideRight
        color: Theme.colorOnBackground
        font.pixelSize: Theme.bodyMediumSize
    }
}
