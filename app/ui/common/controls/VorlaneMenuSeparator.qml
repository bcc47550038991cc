import QtQuick
import QtQuick.Controls
import Vorlane.Common

// The line between groups of a VorlaneMenu.
MenuSeparator {
    topPadding: 3
    bottomPadding: 3
    contentItem: Rectangle { implicitHeight: 1; color: Theme.outlineVariant }
}
