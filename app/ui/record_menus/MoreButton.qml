import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The "more" icon (three vertical dots) that opens a record's context menu.
ToolButton {
    id: button
    objectName: "moreButton"
    implicitWidth: 28
    implicitHeight: 28
    padding: 2
    contentItem: TintedIcon {
        path: "M12 8c1.1 0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2zm0 2c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm0 6c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2z"
        size: 20
        color: button.hovered ? Theme.colorOnBackground : Theme.colorOnSurface
    }
    background: Rectangle {
        radius: 14
        color: button.hovered ? Theme.disabledFill : "transparent"
    }
}
