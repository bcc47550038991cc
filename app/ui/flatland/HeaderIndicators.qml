import QtQuick
import Vorlane.Credits
import Vorlane.ScenesTab

// The add-on connections, cloud jobs and credits indicators, in that order; the first two open
// the end drawer on their panel.
Row {
    SoftwareConnectionsIndicator { anchors.verticalCenter: parent.verticalCenter }
    JobsIndicator { anchors.verticalCenter: parent.verticalCenter }
    CreditsIndicator { anchors.verticalCenter: parent.verticalCenter }
}
