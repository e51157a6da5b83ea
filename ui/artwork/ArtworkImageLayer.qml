import QtQuick
import Qt5Compat.GraphicalEffects

// One cover as the artwork view draws it: filled (or fitted) and zoomed about
// its centre, or, for a wide or tall cover in the tiled form, fitted with a
// shadow over its own blurred fill (no zoom). A filled or zoomed cover may
// overflow; callers clip.
Item {
    id: layer

    property string source: ""
    property string backdropSource: ""
    property bool fitsOverFill: false
    property bool fitsContent: false
    property real zoom: 1.0
    // The item that shows the cover itself (for sizes in tests).
    readonly property Image imageItem: layer.fitsOverFill ? fittedImage : plainImage

    Image {
        id: plainImage
        objectName: "artworkPlainImage"
        anchors.fill: parent
        visible: !layer.fitsOverFill
        source: layer.fitsOverFill ? "" : layer.source
        fillMode: layer.fitsContent ? Image.PreserveAspectFit : Image.PreserveAspectCrop
        scale: layer.zoom
        cache: false
        smooth: true
    }

    Image {
        id: backdropImage
        anchors.fill: parent
        visible: layer.fitsOverFill
        source: layer.fitsOverFill ? layer.backdropSource : ""
        fillMode: Image.PreserveAspectCrop
        cache: false
        smooth: true
    }

    Image {
        id: fittedImage
        objectName: "artworkFittedImage"
        anchors.fill: parent
        // Drawn by its shadow where shader effects exist, alone elsewhere.
        visible: layer.fitsOverFill && !Rendering.shaderEffects
        source: layer.fitsOverFill ? layer.source : ""
        fillMode: Image.PreserveAspectFit
        cache: false
        smooth: true
    }

    Loader {
        anchors.fill: fittedImage
        active: layer.fitsOverFill && Rendering.shaderEffects
        sourceComponent: DropShadow {
            source: fittedImage
            color: Qt.rgba(0, 0, 0, 0.35)
            radius: 10
            samples: 21
            horizontalOffset: 0
            verticalOffset: 3
        }
    }
}
