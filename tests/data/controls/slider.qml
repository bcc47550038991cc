import QtQuick
import QtQuick.Layouts
import Vorlane.Common

// A stepped slider stretched to 350 wide; the test commits reported values itself.
Rectangle {
    width: 400
    height: 120
    color: Theme.background
    ColumnLayout {
        x: 25
        y: 38
        width: 350
        CustomCupertinoSlider {
            objectName: "slider"
            Layout.fillWidth: true
            min: 0
            max: 4
            divisions: 4
            value: 2
        }
    }
}
