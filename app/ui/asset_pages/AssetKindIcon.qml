import QtQuick
import Vorlane.Common

// The icon of a chosen model's kind, from its path among the shared assets.
Image {
    property string icon
    objectName: "assetKindIcon"
    width: 56; height: 56
    fillMode: Image.PreserveAspectFit
    smooth: true
    source: icon !== "" ? Theme.assetUrl(icon) : ""
}
