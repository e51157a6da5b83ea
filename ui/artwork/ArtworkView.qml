import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The one view that shows a cover. The caller gives a local path, a link and
// an identity; loading, retries and swaps live in ArtworkViewModel. Sized and
// clipped by the caller.
Item {
    id: root

    property string artPath: ""
    property string artURL: ""
    property string reloadKey: ""
    property bool animateSwap: false
    property string fallbackURL: ""
    property int maxRetryAttempts: 5
    property string clearMarker: "__LARKSPIN_CLEAR_ART__"
    property bool presentsBlurred: false
    property bool fitsContent: false
    property bool trimsLetterbox: false
    property bool tilesWideImages: false
    // Above zero the covers are painted inside cornerFrame's bounds rounded
    // by this radius, for renderers where the caller's mask cannot run.
    property real cornerRadius: 0
    property Item cornerFrame: root

    // Width / height of every cover that becomes the current one.
    signal imageAspect(real ratio)

    readonly property bool reduceMotion: Motion.reduceMotion
    // Loads, retries and the shimmer run only while this is true.
    readonly property bool onScreen: root.visible && root.Window.window !== null
                                     && root.Window.window.visible
    readonly property alias isLoading: model.isLoading
    readonly property alias hasImage: model.hasCurrentImage

    ArtworkViewModel {
        id: model
        artPath: root.artPath
        artURL: root.artURL
        reloadKey: root.reloadKey
        animateSwap: root.animateSwap
        fallbackURL: root.fallbackURL
        maxRetryAttempts: root.maxRetryAttempts
        clearMarker: root.clearMarker
        presentsBlurred: root.presentsBlurred
        fitsContent: root.fitsContent
        trimsLetterbox: root.trimsLetterbox
        tilesWideImages: root.tilesWideImages
        reduceMotion: root.reduceMotion
        onScreen: root.onScreen

        onImageAspect: (ratio) => root.imageAspect(ratio)
        onCrossfadeStarted: {
            settle.stop()
            nextLayer.zoom = model.nextZoomStart
            nextLayer.opacity = 0
            fade.restart()
            if (model.nextZoomStart !== model.nextZoomScale)
                settle.restart()
        }
    }

    ArtworkImageLayer {
        id: currentLayer
        objectName: "artworkCurrentLayer"
        anchors.fill: parent
        cornerRadius: root.cornerRadius
        cornerFrame: root.cornerFrame
        visible: model.hasCurrentImage
        source: model.currentSource
        backdropSource: model.currentBackdropSource
        fitsOverFill: model.currentFitsOverFill
        fitsContent: root.fitsContent
        zoom: model.currentZoomScale
        opacity: model.hasNextImage ? Math.max(0, 1 - nextLayer.opacity) : 1
    }

    ArtworkImageLayer {
        id: nextLayer
        objectName: "artworkNextLayer"
        anchors.fill: parent
        cornerRadius: root.cornerRadius
        cornerFrame: root.cornerFrame
        visible: model.hasNextImage
        source: model.nextSource
        backdropSource: model.nextBackdropSource
        fitsOverFill: model.nextFitsOverFill
        fitsContent: root.fitsContent
        opacity: 0
    }

    // The old cover fades out as the new one fades in.
    NumberAnimation {
        id: fade
        target: nextLayer
        property: "opacity"
        from: 0
        to: 1
        duration: model.crossfadeDuration
        easing: Motion.easeInOut
    }

    // A fallback cover settles from slightly larger to its zoom.
    NumberAnimation {
        id: settle
        target: nextLayer
        property: "zoom"
        to: model.nextZoomScale
        duration: Motion.trackChangeDuration
        easing: Motion.trackChange
    }

    Item {
        id: placeholder
        objectName: "artworkPlaceholder"
        anchors.fill: parent
        visible: !model.hasCurrentImage && !model.hasNextImage

        Rectangle {
            id: placeholderShape
            anchors.fill: parent
            radius: Math.max(14, root.cornerRadius)
            visible: false
        }

        // A diagonal wash where shader effects exist, a vertical one elsewhere.
        Loader {
            anchors.fill: parent
            sourceComponent: Rendering.shaderEffects ? diagonalWash : verticalWash
        }
        Component {
            id: diagonalWash
            LinearGradient {
                source: placeholderShape
                start: Qt.point(0, 0)
                end: Qt.point(width, height)
                gradient: placeholderWash
            }
        }
        Component {
            id: verticalWash
            Rectangle {
                radius: placeholderShape.radius
                gradient: placeholderWash
            }
        }
        Gradient {
            id: placeholderWash
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.12) }
            GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0.04) }
        }

        Symbol {
            anchors.centerIn: parent
            name: "music.note"
            size: 24
            color: Qt.rgba(1, 1, 1, 0.4)
        }

        ArtworkLoadingShimmer {
            objectName: "artworkPlaceholderShimmer"
            anchors.fill: parent
            visible: model.isLoading
            reduceMotion: root.reduceMotion
            running: root.onScreen
            layer.enabled: visible && Rendering.shaderEffects
            layer.effect: OpacityMask {
                maskSource: placeholderShape
            }
        }
    }

    ArtworkLoadingShimmer {
        objectName: "artworkShimmer"
        anchors.fill: parent
        visible: model.isLoading && model.hasCurrentImage
        opacity: 0.22 * (root.reduceMotion ? 0 : 1)
        reduceMotion: root.reduceMotion
        running: root.onScreen
    }
}
