import QtQuick
import Vorlane.Common

// The corner mark of a build that failed.
BuildCornerIcon {
    objectName: "failedSpinner"
    color: Theme.errorContainer
}
