import QtQuick

// Builds one component on demand, as a Loader would: Qt 6.4's Loader refuses a component of a
// file that says `pragma ComponentBehavior: Bound`, createObject and incubateObject do not. The
// slot gives its item its width, and its height too if `fillsHeight` (a slot sized from outside),
// else is as tall as it; `asynchronous` builds it over the next frames. An item dropped is hidden
// and deleted later, and unlike a Loader's it keeps its bindings until then: they must bear a
// part of it already gone. With a `pool` for its component, the slot takes a waiting item
// before it builds one, and gives its item back when the slot is deleted or its component changes.
Item {
    id: slot
    property Component sourceComponent
    property bool asynchronous: false
    property bool fillsHeight: false
    property ComponentPool pool: null
    readonly property Item item: own.item

    implicitWidth: item ? item.implicitWidth : 0
    implicitHeight: item ? (fillsHeight ? item.implicitHeight : item.height) : 0

    // Set, not bound: an item handed on to another slot keeps no binding to this one.
    onWidthChanged: if (own.item) own.item.width = slot.width
    onHeightChanged: if (own.item && slot.fillsHeight) own.item.height = slot.height

    QtObject {
        id: own
        property Item item: null
        // What the item was built from, and whether the pool owns it.
        property Component itemComponent: null
        property bool pooled: false
        // The build under way: dropped once replaced or once the slot goes.
        property var ticket: null
        property bool complete: false

        function take(built: Item, component: Component, pool) {
            if (!built) return
            if (pool) built.parent = slot
            built.width = slot.width
            if (slot.fillsHeight) built.height = slot.height
            own.itemComponent = component
            own.pooled = pool !== null
            own.item = built
        }

        function drop() {
            if (own.ticket) own.ticket.dropped = true
            own.ticket = null
            const old = own.item
            own.item = null
            if (!old) return
            const p = slot.pool
            if (own.pooled && p && p.component === own.itemComponent) {
                p.give(old)
                return
            }
            old.visible = false
            old.destroy()
        }

        function build() {
            if (!own.complete) return
            own.drop()
            const component = slot.sourceComponent
            if (!component) return
            const p = slot.pool && slot.pool.component === component ? slot.pool : null
            if (p) {
                const waiting = p.take(slot)
                if (waiting) {
                    own.take(waiting, component, p)
                    return
                }
            }
            // A pool's items belong to the pool: deleting the slot only lets go of them.
            const owner = p ? p : slot
            if (!slot.asynchronous) {
                own.take(component.createObject(owner), component, p)
                return
            }
            const incubator = component.incubateObject(owner, {}, Qt.Asynchronous)
            if (incubator.status === Component.Ready) {
                own.take(incubator.object, component, p)
                return
            }
            const ticket = { dropped: false }
            own.ticket = ticket
            incubator.onStatusChanged = status => {
                if (status !== Component.Ready) return
                const built = incubator.object as Item
                if (!built) return
                // Built for a component since replaced, or for a slot since deleted.
                if (ticket.dropped) {
                    if (p && p.component === component) p.give(built)
                    else built.destroy()
                    return
                }
                own.ticket = null
                own.take(built, component, p)
            }
        }
    }

    onSourceComponentChanged: own.build()
    Component.onCompleted: {
        own.complete = true
        own.build()
    }
    Component.onDestruction: own.drop()
}
