import QtQuick
import Vorlane.Common

// An add-on failure; "OPEN FULL ERROR" shows only when the add-on wrote its error to a file.
FullErrorToast {
    id: toast
    objectName: "pluginErrorToast"
    property bool hasErrorFile: false
    signal openErrorFileClicked()
    title: "Plugin Error"
    hasFullError: toast.hasErrorFile
    onOpenFullErrorClicked: toast.openErrorFileClicked()
}
