import QtQuick
import Vorlane.Common

// Holds the place of a page of the main window until the page is built.
Rectangle {
    objectName: "settingsTab"
    color: Theme.background
}
