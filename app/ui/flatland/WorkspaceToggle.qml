import QtQuick
import Vorlane.Common

// One selectable row of the workspace dialog; the selected one carries a check mark.
Item {
    id: toggle
    property string label
    property bool selected: false
    signal tapped()
    implicitHeight: 40

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: hover.hovered ? Theme.dividerGlass8 : Theme.withAlpha(Theme.surface, 0)
    }
    HoverHandler { id: hover }
    PlainText {
        objectName: "workspaceRowLabel"
        anchors.left: parent.left
        anchors.right: check.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: toggle.label
        elide: Text.ElideRight
        color: Theme.colorOnSurface
        font.pixelSize: 14
        font.weight: Font.Medium
    }
    TintedIcon {
        id: check
        objectName: "workspaceCheck"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: toggle.selected
        path: Icons.check
        color: Theme.primary
        size: 18
    }
    TapHandler { onTapped: toggle.tapped() }
}
