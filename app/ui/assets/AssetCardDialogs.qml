import QtQuick
import Vorlane.Assets
import Vorlane.AssetPages

// What an asset card opens over the window. A dialog outlives the card, in the engine's own
// context, which a component of a Bound file refuses: these come from a file that is not.
QtObject {
    readonly property Component details: Component { AssetDetailUpdateDialog {} }
    readonly property Component upload: Component { AssetUploadDialog {} }
    readonly property Component sourcePage: Component { AssetUploadScreenSrcUploadPage {} }
    readonly property Component thumbnailPage: Component { AssetUploadScreenImageUploadPage {} }
    readonly property Component regenerate: Component { RegenerateSplatDialog {} }
}
