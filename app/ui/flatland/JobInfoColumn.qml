import QtQuick
import Vorlane.Common

// A take card's title line ("name • scene") and status line, or two placeholder bars.
Column {
    id: info
    property string title
    property string suffix
    property string subtitle
    property bool placeholder: false
    property color placeholderColor: Theme.quaternaryFill
    spacing: 3

    PlainText {
        objectName: "jobCardTitle"
        visible: !info.placeholder
        width: info.width - 16
        text: info.suffix.length > 0 ? info.title + " • " + info.suffix : info.title
        color: Theme.colorOnBackground
        font.pixelSize: 15
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    PlainText {
        objectName: "jobCardSubtitle"
        visible: !info.placeholder && info.subtitle.length > 0
        text: info.subtitle
        color: Theme.jobsText50
        font.pixelSize: 13
    }
    PlaceholderBar { objectName: "placeholderBar"; visible: info.placeholder; width: 120; height: 15; fill: info.placeholderColor }
    Item { visible: info.placeholder; width: 1; height: 1 }
    PlaceholderBar { objectName: "placeholderBar"; visible: info.placeholder; width: 60; height: 12; fill: info.placeholderColor }
}
