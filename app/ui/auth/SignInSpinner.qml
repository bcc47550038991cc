import QtQuick
import Vorlane.Common

// The sign-in pages' loading indicator: a turning circular arc.
VorlaneRing {
    objectName: "signInSpinner"
    width: Theme.signInSpinnerSize
    height: Theme.signInSpinnerSize
    progress: 0.25
    strokeWidth: Theme.signInSpinnerStroke
    trackColor: "transparent"
    RotationAnimation on rotation {
        from: 0
        to: 360
        duration: Theme.spinnerTurnMs
        loops: Animation.Infinite
    }
}
