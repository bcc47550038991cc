import QtQuick
import QtQuick.Layouts
import Vorlane.Common
import Vorlane.Flatland

// Holds the cloud jobs panel's place in the end drawer until the panel itself is built.
ColumnLayout {
    id: panel
    objectName: "processingJobsColumn"
    signal closeRequested()
    spacing: 0
    EndDrawerHeader {
        Layout.fillWidth: true
        title: "CLOUD JOBS"
        onCloseRequested: panel.closeRequested()
    }
    Item { Layout.fillHeight: true }
}
