import QtQuick
import Vorlane.Common

// What the panel shows without jobs.
Item {
    id: empty
    objectName: "emptyProcessingJobs"
    implicitHeight: 480
    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -32
        spacing: 8
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: Theme.cloudProcessingImage
            sourceSize.width: 64
            sourceSize.height: 64
        }
        PlainText {
            objectName: "emptyJobsTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No Cloud Jobs"
            color: Theme.colorOnBackground
            font.pixelSize: 18
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }
        PlainText {
            objectName: "emptyJobsLine"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 200)
            text: "Your cloud jobs will appear here."
            color: Theme.jobsText50
            font.pixelSize: 13
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
