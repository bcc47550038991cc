import QtQuick

// Items of one component kept for reuse by the ComponentSlots that name it as their `pool`: the
// pool owns every item its slots build, so a slot deleted (a grid cell scrolled out) only lets go
// of its item, which waits here, hidden, until the next slot takes it and sets it up for its own
// row. An item taken must show nothing of its last use once given its new inputs. Beyond
// `capacity` items waiting, the rest are deleted.
Item {
    id: pool
    property Component component
    property int capacity: 16
    visible: false

    QtObject {
        id: own
        property var free: []
    }

    // An item of `component` to show in `slot`, or null when none waits.
    function take(slot: Item): Item {
        while (own.free.length > 0) {
            const item = own.free.pop() as Item
            if (!item) continue
            item.parent = slot
            item.visible = true
            return item
        }
        return null
    }

    // Keeps an item its slot let go of, hidden; its inputs stay as they were until it is taken.
    function give(item: Item) {
        if (!item) return
        item.visible = false
        item.parent = pool
        if (own.free.length < pool.capacity) own.free.push(item)
        else item.destroy()
    }

    onComponentChanged: {
        for (const item of own.free) if (item) (item as Item).destroy()
        own.free = []
    }
}
