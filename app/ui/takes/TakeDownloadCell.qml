import QtQuick
import Vorlane.Common
import Vorlane.Takes

// Where a take's files stand: the download's progress, an error mark (with its retry where one is
// given), the downloaded mark, or the take's status when it has no files to fetch.
Item {
    id: cell
    property var item
    property real leftPadding: 0
    readonly property int kind: item ? item.cellKind : TakeCardModel.Nothing
    objectName: "takeDownloadCell"
    height: parent ? parent.height : 52
    width: parent ? parent.width : 100

    AnimatedProgressIndicator {
        objectName: "takeDownloadProgress"
        visible: cell.kind === TakeCardModel.Progress
        x: cell.leftPadding
        width: cell.width - cell.leftPadding - 8
        anchors.verticalCenter: parent.verticalCenter
        value: cell.item ? cell.item.cellProgress : 0
        trackColor: Theme.surfaceVariant
        barColor: Theme.primary
        barHeight: 5
        cornerRadius: 5
    }
    TakeErrorIcon {
        visible: cell.kind === TakeCardModel.Error
        x: cell.leftPadding - 8
        anchors.verticalCenter: parent.verticalCenter
        title: cell.item ? cell.item.cellTitle : ""
        message: cell.item ? cell.item.cellMessage : ""
        copyableId: cell.item ? "t-" + cell.item.uid : ""
        retryable: cell.item ? cell.item.cellRetry : false
        onRetry: if (cell.item) cell.item.retryCell()
    }
    IndeterminateIcon {
        visible: cell.kind === TakeCardModel.Indeterminate
        x: cell.leftPadding
        anchors.verticalCenter: parent.verticalCenter
    }
    DownloadedIcon {
        visible: cell.kind === TakeCardModel.Downloaded || cell.kind === TakeCardModel.NotDownloaded
        x: cell.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        downloaded: cell.kind === TakeCardModel.Downloaded
    }
    BlockViewText {
        objectName: "takeStatusText"
        visible: cell.kind === TakeCardModel.Text
        x: cell.leftPadding
        width: cell.width - cell.leftPadding
        height: cell.height
        text: cell.item ? cell.item.cellTitle : ""
    }
}
