import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The one tooltip of the application, shown after the pointer rests 300 ms. Declared inside the
// control it explains, with its `visible` bound to the control's hover.
ToolTip {
    id: tip
    delay: 300
    padding: 0
    background: null
    contentItem: ToolTipBox { text: tip.text }
}
