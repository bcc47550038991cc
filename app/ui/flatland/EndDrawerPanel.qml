import QtQuick
import QtQuick.Layouts

// A panel of the end drawer; its header's close button asks the drawer to close.
ColumnLayout {
    signal closeRequested()
    spacing: 0
}
