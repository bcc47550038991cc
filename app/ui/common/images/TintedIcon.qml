import QtQuick
import Vorlane.Common

// A one-colour icon drawn from an SVG path on a 24 by 24 grid, at any size and in any colour.
PathIcon {
    color: Theme.iconTint
}
