import QtQuick
import Vorlane.Common

// Holds a scene page's place in the Scenes tab until the page is built.
Rectangle {
    objectName: "sceneDetail"
    property int composableId: 0
    color: Theme.background
}
