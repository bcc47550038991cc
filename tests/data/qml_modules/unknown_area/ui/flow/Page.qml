import QtQuick
import Vorlane.Settings
Item {}
