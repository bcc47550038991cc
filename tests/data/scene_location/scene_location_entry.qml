import QtQuick
import Vorlane.SceneLocation

// The settings tab's "Default Scene Location" entry on its own.
Item {
    id: entry
    SceneLocationModel { id: model; objectName: "sceneLocation" }
    function chooseLocation() { model.choose(entry) }
}
