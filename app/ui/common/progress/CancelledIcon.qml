import QtQuick
import Vorlane.Common

// The corner mark of a build that was cancelled.
BuildCornerIcon {
    objectName: "cancelledIcon"
    color: Theme.colorOnSurfaceVariant
    cross: true
}
