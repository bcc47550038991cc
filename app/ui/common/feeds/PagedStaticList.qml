import QtQuick
import Vorlane.Common

// Every loaded row of a feed at once, in a column as tall as its rows: it never scrolls by
// itself, so rows that must all exist (for a range selection) do.
Column {
    id: list
    property PagedFeedModel feed
    property Component delegate
    property Component header
    property Component footer

    ComponentSlot { sourceComponent: list.header; width: list.width - list.leftPadding - list.rightPadding }
    Repeater {
        objectName: "staticRows"
        model: list.feed
        delegate: list.delegate
    }
    ComponentSlot { sourceComponent: list.footer; width: list.width - list.leftPadding - list.rightPadding }
}
