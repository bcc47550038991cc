import QtQuick

// The secondary-click region of a job card: it names the card a menu is asked for. The take and
// render menus are not opened from here yet.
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
