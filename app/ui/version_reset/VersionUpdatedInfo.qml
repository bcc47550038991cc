import QtQuick
import Vorlane.Common

// The version's chip (which opens the reset dialog unless an add-on has the scene open) and when
// and from where it was last changed.
Row {
    id: root
    property int contentVersion: 0
    property real composableId: 0
    property string composableUid
    property date composableUpdatedAt
    property bool openInAddon: false
    property string relativeTime
    // " from Hub", " from Backend", " from Blender" or "".
    property string platformSuffix
    spacing: 10
    padding: 16

    Component { id: resetDialog; ResetVersionDialog {} }
    function openReset() {
        if (openInAddon) return null
        return Dialogs.open(root, resetDialog, { composableId: root.composableId, composableUid: root.composableUid,
                                                 updatedAt: root.composableUpdatedAt })
    }

    Item {
        objectName: "versionChip"
        width: chipRow.implicitWidth
        height: chipRow.implicitHeight
        anchors.verticalCenter: parent.verticalCenter
        Row {
            id: chipRow
            spacing: 2
            InfoChip { text: "V" + root.contentVersion }
            TintedIcon {
                visible: !root.openInAddon
                anchors.verticalCenter: parent.verticalCenter
                path: Icons.arrowDropDown
                size: 18
                color: Theme.chipTextColor
            }
        }
        MouseArea { anchors.fill: parent; enabled: !root.openInAddon; onClicked: root.openReset() }
    }
    Text {
        objectName: "versionUpdatedText"
        anchors.verticalCenter: parent.verticalCenter
        text: (root.contentVersion <= 1 ? "Created" : "Updated") + " " + root.relativeTime + root.platformSuffix
        textFormat: Text.PlainText
        color: Theme.withAlpha(Theme.colorOnBackground, 0.5)
        font.pixelSize: 12
    }
}
