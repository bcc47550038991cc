import QtQuick

// The secondary-click region of a job card. The take and render menus come with the menus of the
// scene page; until then a click only names the card it was made on.
MouseArea {
    id: area
    objectName: "jobCardMenuArea"
    property bool available: false
    property string cardKey
    signal menuRequested(string cardKey)
    enabled: area.available
    acceptedButtons: Qt.RightButton
    onClicked: area.menuRequested(area.cardKey)
}
