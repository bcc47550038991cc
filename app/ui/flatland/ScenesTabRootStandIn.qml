import QtQuick
import Vorlane.Common
import Vorlane.Flatland

// Holds the scene list's place until it is built; carries the header indicators.
Rectangle {
    id: root
    objectName: "scenesTabRoot"
    required property FlatlandModel model
    color: Theme.background
    HeaderIndicators {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        model: root.model
    }
}
