import QtQuick
import Vorlane.Common
import Vorlane.VersionReset

// A window to open the reset version dialog over.
Rectangle {
    id: host
    color: Theme.background
    width: 640
    height: 560
    Component { id: dialog; ResetVersionDialog {} }
    function openReset(id, uid) {
        return Dialogs.open(host, dialog, { composableId: id, composableUid: uid, updatedAt: new Date() })
    }
}
