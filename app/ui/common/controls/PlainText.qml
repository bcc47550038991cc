import QtQuick

// Text shown as it stands: markup in it is not interpreted. Every text that comes from the service
// or an add-on is shown through it.
Text {
    textFormat: Text.PlainText
}
