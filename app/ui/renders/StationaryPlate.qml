import QtQuick
import Vorlane.Common

// The plain plate of a render without a picture to show.
Rectangle {
    objectName: "stationaryPlate"
    color: Theme.quaternaryFill
}
