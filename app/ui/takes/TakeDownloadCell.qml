import QtQuick
import Vorlane.Common
import Vorlane.Takes

// Where a take's files stand: the download's progress, an error mark (with its retry where one is
// given), the downloaded mark, or the take's status when it has no files to fetch.
Item {
    id: cell
    property var item
    property real leftPadding: 0
    readonly property int kind: item ? item.state.cellKind : TakeCardKinds.Nothing
    objectName: "takeDownloadCell"
    height: parent ? parent.height : 52
    width: parent ? parent.width : 100

    AnimatedProgressIndicator {
        objectName: "takeDownloadProgress"
        visible: cell.kind === TakeCardKinds.Progress
        x: cell.leftPadding
        width: cell.width - cell.leftPadding - 8
        anchors.verticalCenter: parent.verticalCenter
        value: cell.item ? cell.item.state.cellProgress : 0
        trackColor: Theme.surfaceVariant
        barColor: Theme.primary
        barHeight: 5
        cornerRadius: 5
    }
    TakeErrorIcon {
        visible: cell.kind === TakeCardKinds.Error
        x: cell.leftPadding - 8
        anchors.verticalCenter: parent.verticalCenter
        title: cell.item ? cell.item.state.cellTitle : ""
        message: cell.item ? cell.item.state.cellMessage : ""
        copyableId: cell.item ? "t-" + cell.item.uid : ""
        retryable: cell.item ? cell.item.state.cellRetry : false
        onRetry: if (cell.item) cell.item.retryCell()
    }
    IndeterminateIcon {
        visible: cell.kind === TakeCardKinds.Indeterminate
        x: cell.leftPadding
        anchors.verticalCenter: parent.verticalCenter
    }
    DownloadedIcon {
        visible: cell.kind === TakeCardKinds.Downloaded || cell.kind === TakeCardKinds.NotDownloaded
        x: cell.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        downloaded: cell.kind === TakeCardKinds.Downloaded
    }
    BlockViewText {
        objectName: "takeStatusText"
        visible: cell.kind === TakeCardKinds.Text
        x: cell.leftPadding
        width: cell.width - cell.leftPadding
        height: cell.height
        text: cell.item ? cell.item.state.cellTitle : ""
    }
}
