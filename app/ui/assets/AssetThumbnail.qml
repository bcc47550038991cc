pragma ComponentBehavior: Bound
import QtQuick
import Vorlane.Common
import Vorlane.Assets

// An asset's square picture: its thumbnail over its background colour (darkened toward the top),
// or a grey cube on the plain colour when it has no thumbnail.
// Each picture is built only while it shows (Repeaters: Qt 6.4's Loader refuses a component of a
// Bound file). Once the thumbnail shows, it carries the frame itself, and the colour under an
// opaque one is left out. The colour, its shade and the frame are one image, drawn once per look
// and size and shared by the squares that look alike: software rendering pays a fill per scanline
// for a frame's sides and a path for a rounded gradient, and hands the tall ones to the thread pool.
Item {
    id: thumb
    objectName: "assetThumbnail"
    property string url
    property int imageSize: 216
    property color backgroundColor: Theme.surface
    property bool ownBackground: false
    readonly property bool hasUrl: url.length > 0
    readonly property color frameColor: ownBackground ? Theme.dividerGlass30 : Theme.dividerGlass10
    property VorlaneNetworkImage picture: null
    readonly property bool pictureShown: picture !== null && picture.status === NetworkImageView.Ready
    readonly property bool covered: pictureShown && picture.opaque

    RoundedFill {
        objectName: "assetThumbnailFill"
        visible: !thumb.covered
        anchors.fill: parent
        radius: 8
        color: thumb.backgroundColor
        topColor: thumb.hasUrl ? Theme.darkenedTenth(thumb.backgroundColor) : thumb.backgroundColor
        shadeEnd: 0.8
        borderWidth: thumb.pictureShown ? 0 : 1
        borderColor: thumb.frameColor
    }
    Repeater {
        model: !thumb.hasUrl ? 1 : 0
        delegate: TintedIcon {
            anchors.centerIn: parent
            objectName: "assetCube"
            size: 40
            color: Theme.assetCubeGrey
            path: "M12 2 3 6.5v11L12 22l9-4.5v-11L12 2zm0 2.2 6.6 3.3L12 10.8 5.4 7.5 12 4.2zM5 9.1l6 3v7.7l-6-3V9.1zm8 10.7v-7.7l6-3v7.7l-6 3z"
        }
    }
    Repeater {
        model: thumb.hasUrl ? 1 : 0
        onItemAdded: (index, item) => { thumb.picture = item as VorlaneNetworkImage }
        onItemRemoved: thumb.picture = null
        delegate: VorlaneNetworkImage {
            anchors.fill: parent
            objectName: "assetThumbnailImage"
            imageUrl: thumb.url
            decodeWidth: Math.floor(thumb.imageSize)
            decodeHeight: Math.floor(thumb.imageSize)
            cacheKeySuffix: "asset_card"
            skipFadeWhenCached: true
            expand: true
            radius: 8
            borderWidth: 1
            borderColor: thumb.frameColor
        }
    }
}
