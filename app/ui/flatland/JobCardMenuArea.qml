import QtQuick

// The secondary-click region of a job card: asks for the card's menu at the click.
MouseArea {
    id: area
    objectName: "jobCardMenuArea"
    property bool available: false
    signal menuRequested(real x, real y)
    enabled: area.available
    acceptedButtons: Qt.RightButton
    onClicked: mouse => area.menuRequested(mouse.x, mouse.y)
}
