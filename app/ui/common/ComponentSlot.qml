import QtQuick

// Builds one component on demand, as a Loader would: Qt 6.4's Loader refuses a component of a
// file that says `pragma ComponentBehavior: Bound`, createObject and incubateObject do not. The
// slot gives its item its width, and its height too if `fillsHeight` (a slot sized from outside),
// else is as tall as it; `asynchronous` builds it over the next frames. An item dropped is hidden
// and deleted later, and unlike a Loader's it keeps its bindings until then: they must bear a
// part of it already gone.
Item {
    id: slot
    property Component sourceComponent
    property bool asynchronous: false
    property bool fillsHeight: false
    readonly property Item item: own.item

    implicitWidth: item ? item.implicitWidth : 0
    implicitHeight: item ? (fillsHeight ? item.implicitHeight : item.height) : 0

    QtObject {
        id: own
        property Item item: null
        property var pending: null
        property bool complete: false

        function take(built: Item) {
            built.width = Qt.binding(() => slot.width)
            if (slot.fillsHeight) built.height = Qt.binding(() => slot.height)
            own.item = built
        }

        function build() {
            if (!own.complete) return
            const old = own.item
            own.item = null
            own.pending = null
            if (old) {
                old.visible = false
                old.destroy()
            }
            const component = slot.sourceComponent
            if (!component) return
            if (!slot.asynchronous) {
                own.take(component.createObject(slot))
                return
            }
            const incubator = component.incubateObject(slot, {}, Qt.Asynchronous)
            if (incubator.status === Component.Ready) {
                own.take(incubator.object)
                return
            }
            own.pending = incubator
            incubator.onStatusChanged = status => {
                if (status !== Component.Ready) return
                // Built for a component since replaced.
                if (own.pending !== incubator) {
                    incubator.object.destroy()
                    return
                }
                own.pending = null
                own.take(incubator.object)
            }
        }
    }

    onSourceComponentChanged: own.build()
    Component.onCompleted: {
        own.complete = true
        own.build()
    }
}
