import QtQuick
import Vorlane.Common

// The sign-in pages' loading indicator: a turning ring with a gap.
VorlaneRing {
    objectName: "signInSpinner"
    width: Theme.signInSpinnerSize
    height: Theme.signInSpinnerSize
    progress: 0.75
    strokeWidth: Theme.signInSpinnerStroke
    trackColor: "transparent"
    RotationAnimation on rotation {
        from: 0
        to: 360
        duration: Theme.spinnerTurnMs
        loops: Animation.Infinite
    }
}
