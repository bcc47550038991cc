import QtQuick
import Vorlane.Common

// Profile pictures and the corner icons of a build, as cards show them.
Rectangle {
    id: root
    width: 260
    height: 60
    color: Theme.background
    property string pictureUrl
    property string name

    DisplayPicture {
        objectName: "withoutPicture"
        x: 10
        y: 10
        displayName: root.name
    }
    DisplayPicture {
        objectName: "withPicture"
        x: 60
        y: 10
        displayName: root.name
        pictureUrl: root.pictureUrl
    }
    Rectangle {
        objectName: "failedCard"
        x: 110
        y: 0
        width: 60
        height: 60
        color: Theme.surface
        FailedSpinner {}
    }
    Rectangle {
        objectName: "cancelledCard"
        x: 180
        y: 0
        width: 60
        height: 60
        color: Theme.surface
        CancelledIcon {}
    }
}
