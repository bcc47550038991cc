import QtQuick

// The footer component of a feed's list or grid: an empty item that the builder fills with its
// panel. Qt 6.4's ListView and GridView refuse a header or footer component of a Bound file, so
// this one comes from a file that is not.
QtObject {
    readonly property Component component: Component {
        Item {
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
