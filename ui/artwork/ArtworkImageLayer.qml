import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// One cover as the artwork view draws it: filled (or fitted) and zoomed about
// its centre, or, for a wide or tall cover in the tiled form, fitted with a
// shadow over its own blurred fill (no zoom). A filled or zoomed cover may
// overflow; callers clip. Given a corner radius it is painted inside the
// frame's rounded bounds instead, the corners left clear.
Item {
    id: layer

    property string source: ""
    property string backdropSource: ""
    property bool fitsOverFill: false
    property bool fitsContent: false
    property real zoom: 1.0
    property real cornerRadius: 0
    property Item cornerFrame: null
    readonly property bool rounded: cornerRadius > 0
    // The item that shows the cover itself (for sizes in tests).
    readonly property Item imageItem: layer.rounded ? roundedImage
                                                    : layer.fitsOverFill ? fittedImage : plainImage

    Image {
        id: plainImage
        objectName: "artworkPlainImage"
        anchors.fill: parent
        visible: !layer.fitsOverFill && !layer.rounded
        source: layer.fitsOverFill || layer.rounded ? "" : layer.source
        fillMode: layer.fitsContent ? Image.PreserveAspectFit : Image.PreserveAspectCrop
        scale: layer.zoom
        cache: false
        smooth: true
    }

    Image {
        id: backdropImage
        anchors.fill: parent
        visible: layer.fitsOverFill && !layer.rounded
        source: layer.fitsOverFill && !layer.rounded ? layer.backdropSource : ""
        fillMode: Image.PreserveAspectCrop
        cache: false
        smooth: true
    }

    Image {
        id: fittedImage
        objectName: "artworkFittedImage"
        anchors.fill: parent
        // Drawn by its shadow where shader effects exist, alone elsewhere.
        visible: layer.fitsOverFill && !Rendering.shaderEffects && !layer.rounded
        source: layer.fitsOverFill && !layer.rounded ? layer.source : ""
        fillMode: Image.PreserveAspectFit
        cache: false
        smooth: true
    }

    Loader {
        anchors.fill: fittedImage
        active: layer.fitsOverFill && Rendering.shaderEffects && !layer.rounded
        sourceComponent: DropShadow {
            source: fittedImage
            color: Qt.rgba(0, 0, 0, 0.35)
            radius: 10
            samples: 21
            horizontalOffset: 0
            verticalOffset: 3
        }
    }

    RoundedArtworkImage {
        id: roundedImage
        objectName: "artworkRoundedImage"
        anchors.fill: parent
        visible: layer.rounded
        source: layer.rounded ? layer.source : ""
        backdropSource: layer.rounded && layer.fitsOverFill ? layer.backdropSource : ""
        fitsOverFill: layer.fitsOverFill
        fitsContent: layer.fitsContent
        zoom: layer.zoom
        cornerRadius: layer.cornerRadius
        frame: layer.cornerFrame
    }
}
