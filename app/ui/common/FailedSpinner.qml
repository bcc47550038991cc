import QtQuick
import Vorlane

// The corner mark of a build that failed.
BuildCornerIcon {
    objectName: "failedSpinner"
    color: Theme.errorContainer
}
