import QtQuick
import Vorlane.Common

// What a tooltip shows: 12 px semi-bold white text on a dark rounded box. VorlaneToolTip pops it
// up; screens that show a tooltip standing (screenshots of the header buttons) use it as it is.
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
