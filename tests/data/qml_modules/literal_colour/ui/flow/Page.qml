import QtQuick
Rectangle { color: "#0D0D0D" }
