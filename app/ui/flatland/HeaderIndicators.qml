import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Credits
import Vorlane.Flatland

// The add-on connections, cloud jobs and credits indicators; the first two open the end drawer.
Row {
    id: indicators
    required property FlatlandModel model
    spacing: 12
    Button {
        objectName: "softwareConnectionsIndicator"
        flat: true
        implicitHeight: 32
        contentItem: TintedIcon { path: Icons.plug; size: 20 }
        onClicked: indicators.model.openEndTab("softwareConnections")
    }
    Button {
        objectName: "jobsIndicator"
        flat: true
        implicitHeight: 32
        contentItem: TintedIcon { path: Icons.jobs; size: 20 }
        onClicked: indicators.model.openEndTab("jobs")
    }
    CreditsIndicator {}
}
