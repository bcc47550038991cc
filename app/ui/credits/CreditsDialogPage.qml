import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Credits

// The credits dialog's root page: the buy row while an offer can be sold, then the balances.
Item {
    id: page
    objectName: "creditsDialogPage"
    signal buy()
    readonly property CreditsDialogModel model: CreditsDialogModel {}
    implicitWidth: 400
    implicitHeight: Math.min(column.implicitHeight, 560)
    // Absorbs taps, so that only taps beside the page close the dialog.
    MouseArea { anchors.fill: parent }
    // Once, after the first build.
    Timer { interval: 0; running: true; onTriggered: page.model.refresh() }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: 12
            Button {
                objectName: "buyCreditsRow"
                visible: page.model.state.offersLoaded
                width: parent.width
                height: 44
                background: Rectangle { color: Theme.tertiary; radius: 10 }
                contentItem: PlainText {
                    text: "Buy Credits"
                    color: Theme.primary
                    font.pixelSize: Theme.bodyLargeSize
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: page.buy()
            }
            Rectangle {
                width: parent.width
                height: block.implicitHeight + 32
                color: Theme.surface
                radius: 10
                Column {
                    id: block
                    objectName: "creditsBlock"
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 10
                    PlainText {
                        text: "CREDITS"
                        color: Theme.colorOnSurfaceVariant
                        font.pixelSize: Theme.bodySmallSize
                    }
                    Rectangle {
                        objectName: "creditsRows"
                        visible: page.model.state.hasBalance
                        width: parent.width
                        height: rows.implicitHeight + 24
                        color: Theme.surfaceVariant
                        radius: 10
                        Column {
                            id: rows
                            x: 12; y: 12
                            width: parent.width - 24
                            spacing: 8
                            Repeater {
                                model: page.model.state.rows
                                delegate: Column {
                                    id: tokenItem
                                    objectName: "tokenItem"
                                    required property creditsDialogRow modelData
                                    spacing: 2
                                    PlainText {
                                        text: tokenItem.modelData.label
                                        color: Theme.colorOnTertiary
                                        font.pixelSize: Theme.bodySmallSize
                                        font.capitalization: Font.AllUppercase
                                    }
                                    PlainText {
                                        text: tokenItem.modelData.amount
                                        color: Theme.colorOnBackground
                                        font.pixelSize: Theme.titleMediumSize
                                    }
                                }
                            }
                        }
                    }
                    PlainText {
                        text: "BALANCE"
                        color: Theme.colorOnSurfaceVariant
                        font.pixelSize: Theme.bodySmallSize
                    }
                    PlainText {
                        objectName: "creditsTotal"
                        text: page.model.state.totalText
                        color: Theme.colorOnBackground
                        font.pixelSize: 32
                        font.bold: true
                    }
                }
            }
        }
    }
}
