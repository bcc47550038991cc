import QtQuick
import QtQuick.Controls
import Vorlane.Common
import Vorlane.Credits

// The buy-credits page: how many bundles, what they give and cost, and the checkout.
Rectangle {
    id: page
    objectName: "buyCreditsPage"
    signal done()
    readonly property BuyCreditsModel model: BuyCreditsModel {
        context: page
        onCloseRequested: page.done()
        onEmailNeeded: {
            const prompt = Dialogs.open(page, emailPrompt, { model: page.model }) as EmailPrompt
            if (prompt) prompt.finished.connect(result => page.model.proceed(result))
        }
    }
    implicitWidth: 400
    implicitHeight: column.implicitHeight + 32
    color: Theme.surface
    radius: 10
    MouseArea { anchors.fill: parent }

    Component { id: emailPrompt; EmailPrompt {} }

    Column {
        id: column
        x: 16; y: 16
        width: parent.width - 32
        spacing: 14
        PlainText {
            text: "BUY CREDITS"
            color: Theme.colorOnSurfaceVariant
            font.pixelSize: Theme.bodySmallSize
        }
        PlainText {
            objectName: "buyCreditsAmount"
            width: parent.width
            text: page.model.state.creditsText
            color: Theme.colorOnBackground
            font.pixelSize: 42
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: price.implicitWidth + 24
            height: 28
            radius: 14
            color: Theme.primaryContainer
            PlainText {
                id: price
                objectName: "buyCreditsPrice"
                anchors.centerIn: parent
                text: page.model.state.priceText
                color: Theme.colorOnPrimaryContainer
                font.pixelSize: Theme.bodyMediumSize
            }
        }
        CustomCupertinoSlider {
            objectName: "buyCreditsSlider"
            visible: page.model.state.showSlider
            width: parent.width
            min: 0
            max: Math.max(1, page.model.state.count - 1)
            divisions: Math.max(1, page.model.state.count - 1)
            value: page.model.state.slider
            onChanged: next => page.model.setSlider(next)
        }
        Button {
            id: buy
            objectName: "buyCreditsButton"
            width: parent.width
            height: 50
            background: Rectangle { color: Theme.primary; radius: 10 }
            onClicked: page.model.press()
            contentItem: Item {
                PlainText {
                    anchors.centerIn: parent
                    visible: !page.model.state.isPurchaseComplete && !page.model.state.isPurchasing
                    text: "Buy Credits"
                    color: Theme.colorOnBackground
                    font.pixelSize: Theme.bodyLargeSize
                }
                BusyIndicator {
                    objectName: "buyCreditsSpinner"
                    anchors.centerIn: parent
                    width: 28; height: 28
                    visible: page.model.state.isPurchasing && !page.model.state.isPurchaseComplete
                    running: visible
                }
                PlainText {
                    objectName: "buyCreditsCheck"
                    anchors.centerIn: parent
                    visible: page.model.state.isPurchaseComplete
                    text: "\u2713"
                    color: Theme.colorOnBackground
                    font.pixelSize: 24
                }
            }
        }
    }
}
