import QtQuick
import Vorlane.Common
import Vorlane.Renders
import Vorlane.SceneDetail
import Vorlane.Takes

// The scene detail's small graphics side by side.
Rectangle {
    id: root
    color: Theme.background
    width: 900
    height: 200
    property string thumbnailUrl
    property bool filterRemoved: false
    Row {
        x: 12
        y: 12
        spacing: 12
        RenderStatusMap { objectName: "videoRender"; size: 128; completed: true; isVideo: true; durationSeconds: 75; thumbnailUrl: root.thumbnailUrl; aspectRatio: 1.78 }
        RenderStatusMap { objectName: "stillRender"; size: 128; completed: true; thumbnailUrl: root.thumbnailUrl; aspectRatio: 1 }
        RenderStatusMap { objectName: "videoNoDuration"; size: 128; completed: true; isVideo: true; thumbnailUrl: root.thumbnailUrl }
        RenderStatusMap { objectName: "failedRender"; size: 128; completed: false; thumbnailUrl: root.thumbnailUrl }
        Column {
            spacing: 10
            Row { spacing: 8; DownloadedIcon { downloaded: true } DownloadedIcon { downloaded: false } IndeterminateIcon {} }
            TakeFilterChip { objectName: "filterChip"; label: "3 Takes Selected"; onRemove: function() { root.filterRemoved = true } }
            DownloadProgressText { progress: 0.42 }
        }
    }
}
