import QtQuick
import Vorlane
Item {}
