import QtQuick
import Vorlane.Common

// A control of Blender's preferences window as the steps show it; it does nothing.
Rectangle {
    id: chip
    property string text
    property string icon
    property string trailingIcon
    default property alias extra: row.data
    radius: 4
    color: Theme.tertiary
    implicitWidth: row.implicitWidth + 12
    implicitHeight: 24
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        TintedIcon { visible: chip.icon !== ""; path: chip.icon; size: 14; anchors.verticalCenter: parent.verticalCenter }
        PlainText {
            visible: chip.text !== ""
            text: chip.text
            color: Theme.colorOnSurface
            font.pixelSize: 12
            anchors.verticalCenter: parent.verticalCenter
        }
        TintedIcon {
            visible: chip.trailingIcon !== ""; path: chip.trailingIcon; size: 14
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
