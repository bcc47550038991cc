import QtQuick
import Vorlane.Common

// A dotted frame that takes clicks and file drops; `accepting` gates both.
Item {
    id: zone
    property bool accepting: true
    property real radius: 12
    property real lineWidth: 1
    property color lineColor: Theme.tertiary
    readonly property bool dragEntered: drop.containsDrag
    readonly property bool hovered: mouse.containsMouse
    signal clicked()
    signal dropped(var urls)

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.tertiary
        opacity: zone.hovered && zone.accepting ? 0.5 : 0
    }
    Canvas {
        id: frame
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const w = zone.lineWidth
            ctx.strokeStyle = zone.lineColor
            ctx.lineWidth = w
            ctx.setLineDash([4 / w, 4 / w])
            ctx.beginPath()
            ctx.roundedRect(w / 2, w / 2, width - w, height - w, zone.radius, zone.radius)
            ctx.stroke()
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: zone.accepting ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (zone.accepting) zone.clicked()
    }
    DropArea {
        id: drop
        anchors.fill: parent
        enabled: zone.accepting
        onEntered: (drag) => drag.accepted = drag.hasUrls
        onDropped: (d) => { if (d.hasUrls && d.urls.length > 0) zone.dropped(d.urls) }
    }
}
