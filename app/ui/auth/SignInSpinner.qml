import QtQuick
import Vorlane.Common

// The sign-in pages' loading indicator: a turning ring with a gap, turning only while seen (a
// running animation redraws the window on every frame).
VorlaneRing {
    id: ring
    objectName: "signInSpinner"
    width: Theme.signInSpinnerSize
    height: Theme.signInSpinnerSize
    progress: 0.75
    strokeWidth: Theme.signInSpinnerStroke
    trackColor: "transparent"
    // The window's background it turns over; the sign-in page gives its own.
    fillColor: Theme.background
    NumberAnimation on turn {
        from: 0
        to: 1
        duration: Theme.spinnerTurnMs
        loops: Animation.Infinite
        running: ring.visible
    }
}
