import QtQuick

// The columns of one block list, handed whole to its header and its rows: one object, so no
// list is bound to another (the 6.4 linter misreads list-to-list bindings).
QtObject {
    default property list<BlockViewSection> sections
}
