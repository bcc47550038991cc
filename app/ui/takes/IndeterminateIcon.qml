import QtQuick
import Vorlane.Common

// Not yet known whether a take's files are on disk.
Rectangle {
    objectName: "indeterminateIcon"
    width: 16
    height: 16
    radius: 8
    color: Theme.sceneIndeterminate
}
