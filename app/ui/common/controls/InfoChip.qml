import QtQuick
import Vorlane.Common

// A short label in a chip, such as "V3" or a render resolution.
InfoChipWidget {
    id: chip
    property string text
    Text {
        objectName: "chipText"
        text: chip.text
        textFormat: Text.PlainText
        color: chip.textColor
        font.pixelSize: chip.textSize
        font.weight: chip.textWeight
    }
}
