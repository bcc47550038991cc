import QtQuick
import Vorlane.Common

// Network images made by the test: addImage(url, name, properties) puts one in the row.
Rectangle {
    id: root
    width: 360
    height: 120
    color: Theme.background

    Component {
        id: imageComponent
        VorlaneNetworkImage {
            width: 100
            height: 100
            backgroundColor: Theme.surfaceVariant
        }
    }
    Component {
        id: ownPlaceholder
        Rectangle { objectName: "ownPlaceholder"; color: Theme.primary }
    }
    Row {
        id: row
        x: 10
        y: 10
        spacing: 10
    }
    function addImage(url, name, properties) {
        const p = Object.assign({ imageUrl: url, objectName: name }, properties || {})
        if (p.ownPlaceholder) {
            delete p.ownPlaceholder
            p.placeholder = ownPlaceholder
        }
        return imageComponent.createObject(row, p)
    }
}
