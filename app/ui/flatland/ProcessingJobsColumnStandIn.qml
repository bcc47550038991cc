import QtQuick
import QtQuick.Layouts

// Holds the cloud jobs panel's place in the end drawer until the panel itself is built.
EndDrawerPanel {
    id: panel
    objectName: "processingJobsColumn"
    EndDrawerHeader {
        Layout.fillWidth: true
        title: "CLOUD JOBS"
        onCloseRequested: panel.closeRequested()
    }
    Item { Layout.fillHeight: true }
}
