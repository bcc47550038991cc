import QtQuick
import Vorlane.Common

// The mark of a chosen model's kind, from the kind's icon name (gltf, blender, usdz).
Rectangle {
    property string icon
    readonly property string kindLabel: {
        const name = icon.substring(icon.lastIndexOf("/") + 1).replace(".png", "")
        return name === "gltf" ? "GLB" : name.toUpperCase()
    }
    width: 56; height: 56
    radius: 12
    color: Theme.surfaceVariant
    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: parent.kindLabel
        color: Theme.primary
        font.pixelSize: Theme.bodyMediumSize
        font.bold: true
    }
}
