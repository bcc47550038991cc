import QtQuick
import Vorlane

// The corner mark of a build that was cancelled.
BuildCornerIcon {
    objectName: "cancelledIcon"
    color: Theme.colorOnSurfaceVariant
    cross: true
}
