import QtQuick
import QtQuick.Layouts
import Vorlane.Common
import Vorlane.Flatland

// A render card's head: scene name and take number, and the resolution, version and multi-pass
// chips; placeholder bars while the render is not synced.
RowLayout {
    id: head
    property JobCardModel card
    property color placeholderColor: Theme.quaternaryFill
    readonly property bool placeholder: !head.card || !head.card.state.synced
    spacing: 0

    Column {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 3
        PlainText {
            objectName: "renderCardTitle"
            visible: !head.placeholder
            width: parent.width - 16
            text: head.card ? head.card.state.title : ""
            color: Theme.colorOnBackground
            font.pixelSize: 15
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        PlaceholderBar { objectName: "placeholderBar"; visible: head.placeholder; width: 120; height: 15; fill: head.placeholderColor }
        Item { visible: head.placeholder; width: 1; height: 1 }
        PlainText {
            objectName: "renderCardSubtitle"
            visible: !head.placeholder
            text: head.card ? head.card.state.subtitle : ""
            color: Theme.jobsText80
            font.pixelSize: 12
        }
        PlaceholderBar { objectName: "placeholderBar"; visible: head.placeholder; width: 60; height: 14; fill: head.placeholderColor }
        Item { width: 1; height: 2 }
    }
    Row {
        Layout.alignment: Qt.AlignTop
        spacing: 8
        InfoChip { objectName: "multiPassChip"; visible: head.card && head.card.state.multiPass; text: "Multi-pass" }
        InfoChip { objectName: "resolutionChip"; text: head.card ? head.card.state.resolutionChip : "-" }
        InfoChip { objectName: "versionChip"; text: head.card ? head.card.state.versionChip : "-" }
    }
}
