import QtQuick

// Builds one component on demand, as a Loader would: Qt 6.4's Loader refuses a component of a
// file that says `pragma ComponentBehavior: Bound`, a Repeater does not. The slot is as tall as its
// item and gives it its width. A Repeater whose delegate changes while it holds an item
// builds the new item twice (its model announces the new row, then it rebuilds its rows), so the
// component is swapped only while the Repeater is empty.
Item {
    id: slot
    property Component sourceComponent
    readonly property Item item: builder.count > 0 ? builder.itemAt(0) : null

    implicitWidth: item ? item.implicitWidth : 0
    implicitHeight: item ? item.height : 0

    function build() {
        const rows = slot.sourceComponent ? 1 : 0
        if (builder.delegate === slot.sourceComponent && builder.model === rows) return
        builder.model = 0
        builder.delegate = slot.sourceComponent
        builder.model = rows
    }
    onSourceComponentChanged: build()
    Component.onCompleted: build()

    Repeater {
        id: builder
        model: 0
        onItemAdded: (index, item) => { item.width = Qt.binding(() => slot.width) }
    }
}
