import QtQuick
import Vorlane.Common

// The dark rounded box of the header buttons' tooltips, shown standing for screenshots and tests.
Rectangle {
    property string text
    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 10
    radius: 8
    color: Theme.sceneTooltipBox
    Text {
        id: label
        objectName: "tooltipText"
        x: 8
        y: 5
        text: parent.text
        textFormat: Text.PlainText
        color: Theme.colorOnBackground
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
}
