import QtQuick
Loader { source: "../auth/Login.qml" }
