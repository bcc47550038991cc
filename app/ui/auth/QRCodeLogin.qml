pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Vorlane.Auth
import Vorlane.Common

// The sign-in page: the product name over the view of where the sign-in stands, the login
// token's QR code, a step's progress or its failure with a retry.
Rectangle {
    id: page
    objectName: "qrCodeLoginPage"
    color: Theme.signInBackground

    // A property, not a child: QML tooling of Qt 6.4 takes no view model of a base from another
    // module as an Item's child.
    readonly property QRCodeLoginModel loginModel: QRCodeLoginModel {}

    PlainText {
        id: productName
        objectName: "productName"
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Vorlane"
        color: Theme.colorOnBackground
        font.pixelSize: Theme.signInTitleSize
        font.weight: Font.Medium
    }

    Item {
        anchors.top: productName.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // One view at a time, centred (a Repeater: Qt 6.4's Loader refuses a component of a Bound
        // file).
        Repeater {
            objectName: "signInStateView"
            model: 1
            delegate: {
                switch (page.loginModel.state.view) {
                case QRCodeLoginKinds.Qr: return qrView
                case QRCodeLoginKinds.Error: return errorView
                default: return loadingView
                }
            }
        }
    }

    Component {
        id: loadingView
        SignInSpinner {
            anchors.centerIn: parent
            fillColor: Theme.signInBackground
        }
    }

    Component {
        id: errorView
        // The bare template: the page draws its own, and no Controls style need load for it.
        T.AbstractButton {
            objectName: "signInError"
            anchors.centerIn: parent
            width: Theme.signInErrorWidth
            // Sized by its content, as the styled button would be.
            implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                     implicitContentHeight + topPadding + bottomPadding)
            onClicked: page.loginModel.retry()
            contentItem: Column {
                spacing: 8
                TintedIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    path: Icons.errorOutline
                    color: Theme.errorContainer
                    size: Theme.signInErrorIconSize
                }
                PlainText {
                    objectName: "signInErrorTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: page.loginModel.state.title
                    color: Theme.colorOnBackground
                    font.pixelSize: Theme.titleSmallSize
                    font.weight: Font.Medium
                }
                PlainText {
                    objectName: "signInErrorMessage"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: page.loginModel.state.message + "\n\nTap to retry"
                    color: Theme.colorOnSurface
                    font.pixelSize: Theme.bodySmallSize
                }
            }
        }
    }

    Component {
        id: qrView
        Item {
            objectName: "qrView"
            anchors.centerIn: parent
            width: Theme.qrViewWidth
            implicitHeight: qrColumn.implicitHeight
            // Hidden under the code once it shows, where it would turn unseen.
            SignInSpinner {
                anchors.centerIn: parent
                fillColor: Theme.signInBackground
                visible: !page.loginModel.qrRevealed
            }
            Column {
                id: qrColumn
                objectName: "qrColumn"
                width: parent.width
                spacing: 10
                // Shown only a second after each build, without a fade.
                opacity: page.loginModel.qrRevealed ? 1 : 0
                Rectangle {
                    objectName: "qrBox"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Theme.qrCodeSize + 2 * Theme.qrCodeMargin
                    height: width
                    radius: Theme.qrCodeBoxRadius
                    color: Theme.qrCodeBackground
                    QRCodePainter {
                        objectName: "qrCode"
                        x: Theme.qrCodeMargin
                        y: Theme.qrCodeMargin
                        width: Theme.qrCodeSize
                        height: Theme.qrCodeSize
                        content: page.loginModel.state.loginToken
                        iconSource: Theme.qrCodeIcon
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "qr code"
                    }
                }
                PlainText {
                    objectName: "qrCaption"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Scan the QR code with the Vorlane app to sign in."
                    color: Theme.colorOnBackground
                    font.pixelSize: Theme.bodySmallSize
                }
            }
        }
    }
}
