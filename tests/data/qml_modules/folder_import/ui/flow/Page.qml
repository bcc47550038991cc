import QtQuick
import "../common"
Item {}
