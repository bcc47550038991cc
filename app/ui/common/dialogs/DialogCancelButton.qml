import QtQuick
import Vorlane.Common

// The dialog button with the Cancel look: tertiary background, large label style.
DialogButton {
    label: "Cancel"
    fill: Theme.tertiary
    labelSize: Theme.labelLargeSize
    labelWeight: Theme.labelLargeWeight
}
