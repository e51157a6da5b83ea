import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The artwork layout: the cover fills the panel edge to edge and everything
// floats on it. The title block sits at the bottom on a dark scrim with the
// seek row and the heart; the tools hug the top-right corner; the pointer
// brings the controls in and leaving takes them away. In lyrics mode the
// cover blurs and darkens, the bottom block goes and the close button takes
// the corner. The rules live in model.artwork (an ArtworkLayoutModel).
Item {
    id: root
    objectName: "artworkLayout"

    required property QtObject model
    required property QtObject panelState
    // The search pane's controller; no search button without one.
    property QtObject searchPane: null
    // The panel's lyrics coordinator; none: no lyrics entry, never lyrics mode.
    property QtObject lyrics: null
    // The playback extras' cluster model (the speed button).
    property QtObject extras: null
    // The panel's corner radius. Where shader effects run the panel's mask
    // rounds the corners; elsewhere the layers that reach them round
    // themselves by this much and leave the corners clear.
    property real cornerRadius: 0
    readonly property real ownCorners: Rendering.shaderEffects ? 0 : cornerRadius

    readonly property QtObject artwork: model.artwork
    readonly property bool controls: artwork.controlsVisible
    readonly property bool lyricsMode: lyrics !== null && lyrics.artworkLyricsMode
    readonly property string lyricsEntry: lyrics !== null ? lyrics.lyricsEntry : "absent"
    readonly property bool syncing: model.showsMusicSyncing || model.showsYouTubeArtworkSyncing
    // The hover controls' fade and the lyrics-mode swap.
    readonly property int controlsFade: Motion.reduceMotion ? 120 : 220
    readonly property int modeFade: Motion.reduceMotion ? 0 : 250
    // The buttons along the top edge; the panel's seasonal front layer hangs
    // its baubles clear of them.
    readonly property Item utilityCluster: cluster

    clip: true

    Component.onCompleted: artwork.appear()
    Component.onDestruction: artwork.disappear()

    // The pointer anywhere over the panel. On the layout itself, the
    // ancestor of every control: a tracker beside them would lose the hover
    // to the topmost control's own hover handler.
    HoverHandler {
        onHoveredChanged: root.artwork.pointerInsidePanel = hovered
    }

    // Layer 1: the cover, blurred and dimmed in lyrics mode.
    Item {
        id: artworkStack
        objectName: "artworkStack"
        anchors.fill: parent
        clip: true

        property real blurRadius: root.lyricsMode ? 22 : 0
        Behavior on blurRadius {
            NumberAnimation { duration: root.modeFade; easing: Motion.easeInOut }
        }
        layer.enabled: blurRadius > 0 && Rendering.shaderEffects
        layer.effect: FastBlur {
            radius: artworkStack.blurRadius
        }

        Item {
            id: cover
            objectName: "artworkCover"
            anchors.fill: parent
            opacity: root.syncing ? 0.76 : 1
            Behavior on opacity {
                NumberAnimation { duration: 160; easing: Motion.easeInOut }
            }

            ArtworkView {
                objectName: "artworkBackdrop"
                anchors.fill: parent
                artPath: root.model.effectiveArtPath
                artURL: root.model.effectiveArtURL
                reloadKey: root.model.refreshURL
                animateSwap: true
                fallbackURL: root.model.derivedYouTubeThumb
                maxRetryAttempts: 5
                tilesWideImages: true
                cornerRadius: root.ownCorners
                cornerFrame: root
                onImageAspect: ratio => {
                    if (ratio > 0 && Math.abs(ratio - root.model.loadedArtAspect) > 0.01)
                        root.model.loadedArtAspect = ratio
                }
            }

            // A fitted cover sits on its own blurred fill: a light dim
            // keeps the two apart.
            // The drift scales the cover: the dim takes the panel's size and
            // rounding back so its corners stay on the panel's.
            Rectangle {
                objectName: "artworkFitDim"
                anchors.centerIn: parent
                width: root.ownCorners > 0 ? parent.width / cover.scale : parent.width
                height: root.ownCorners > 0 ? parent.height / cover.scale : parent.height
                radius: root.ownCorners / cover.scale
                color: "black"
                opacity: root.model.artworkNeedsFitTreatment ? 0.1 : 0
            }

            ArtworkSyncShimmerOverlay {
                objectName: "artworkSyncShimmer"
                anchors.fill: parent
                visible: root.syncing
            }
        }

        // The album's looping video over the still cover, while the motion
        // controller has one. It fades in and out; while it fades out it
        // keeps the address it showed, so the last picture goes with it. It
        // plays with the song, and holds while the panel is hidden.
        Item {
            id: motionLayer
            objectName: "artworkMotionLayer"
            anchors.fill: parent
            clip: true
            readonly property string wanted: root.artwork.motionURL
            property string shown: ""
            onWantedChanged: if (wanted !== "") shown = wanted
            Component.onCompleted: shown = wanted
            opacity: wanted !== "" ? 1 : 0
            visible: opacity > 0
            onVisibleChanged: if (!visible) shown = wanted
            Behavior on opacity {
                NumberAnimation { duration: root.modeFade; easing: Motion.easeInOut }
            }

            MotionArtworkVideo {
                objectName: "artworkMotionVideo"
                anchors.fill: parent
                url: motionLayer.shown
                playing: root.model.isPlaying && motionLayer.wanted !== "" && root.onScreen
                onFailed: root.artwork.motionFailed()
            }
        }

        // Without shader effects the cover cannot blur: a further veil keeps
        // the lyrics readable over it.
        Rectangle {
            objectName: "artworkBlurStandIn"
            anchors.fill: parent
            radius: root.ownCorners
            color: "black"
            visible: !Rendering.shaderEffects
            opacity: root.lyricsMode ? 0.3 : 0
            Behavior on opacity {
                NumberAnimation { duration: root.modeFade; easing: Motion.easeInOut }
            }
        }
    }

    // The drift: while music plays the still cover breathes between its size
    // and 1.04 times it, easing 20 s each way; when it stops it settles back
    // in 1 s. It steps five times a second, each step moving the cover's edge
    // by a fraction of a point, so the panel draws five frames a second
    // rather than every frame of the display.
    readonly property bool drifting: artwork.artworkDriftActive
    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible
    // 0 to 1 growing, 1 to 2 shrinking back.
    property real driftPhase: 0
    onDriftingChanged: {
        if (drifting) {
            settleBack.stop()
            driftPhase = 0
        } else {
            settleBack.restart()
        }
    }
    function driftScale(phase) {
        const t = phase <= 1 ? phase : 2 - phase
        const eased = t < 0.5 ? 2 * t * t : 1 - Math.pow(2 - 2 * t, 2) / 2
        return 1 + 0.04 * eased
    }
    Timer {
        objectName: "artworkDriftStep"
        interval: 200
        repeat: true
        running: root.drifting && root.onScreen
        onTriggered: {
            root.driftPhase = (root.driftPhase + interval / 20000) % 2
            cover.scale = root.driftScale(root.driftPhase)
        }
    }
    NumberAnimation {
        id: settleBack
        target: cover
        property: "scale"
        to: 1
        duration: 1000
        easing: Motion.easeOut
    }

    // The lyrics dim: brighter covers get more.
    Rectangle {
        objectName: "artworkLyricsDim"
        anchors.fill: parent
        radius: root.ownCorners
        color: "black"
        opacity: root.lyricsMode ? root.artwork.lyricsDim : 0
        Behavior on opacity {
            NumberAnimation { duration: root.modeFade; easing: Motion.easeInOut }
        }
    }

    // Layer 2: the lyrics, while lyrics mode is on or fading out.
    Item {
        id: lyricsLayer
        objectName: "artworkLyricsLayer"
        anchors.fill: parent
        z: 1
        opacity: root.lyricsMode ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: root.modeFade; easing: Motion.easeInOut }
        }

        readonly property QtObject view: root.lyrics !== null && root.lyrics.view ? root.lyrics.view : null

        Loader {
            anchors.fill: parent
            active: lyricsLayer.visible && lyricsLayer.view !== null
            sourceComponent: ArtworkLyricsOverlay {
                view: lyricsLayer.view
                hasStatusLine: root.model.status.hasStatusDisplay
                statusLine: root.model.status.statusPrimary
                onLineClicked: index => root.lyrics.seekToArtworkLyric(index)
            }
        }
    }

    // Layer 3: the utility cluster in the top-right corner, on a soft dark
    // glow that keeps its white glyphs readable on light covers.
    Item {
        id: utilityRow
        z: 10
        anchors.fill: parent

        Canvas {
            objectName: "artworkClusterGlow"
            width: 190
            height: 130
            x: cluster.x + cluster.width / 2 - width / 2
            y: cluster.y + cluster.height / 2 - height / 2
            opacity: root.controls && !root.lyricsMode ? 1 : 0
            visible: opacity > 0
            Behavior on opacity {
                NumberAnimation { duration: 220; easing: Motion.easeInOut }
            }
            Component.onCompleted: requestPaint()
            // Kept off the panel's rounded corner where the layers round
            // themselves: redrawn when it moves against that corner.
            readonly property var cornerCut: [x, y, root.width, root.height, root.ownCorners]
            onCornerCutChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                if (root.ownCorners > 0) {
                    ctx.beginPath()
                    ctx.roundedRect(-x, -y, root.width, root.height, root.ownCorners, root.ownCorners)
                    ctx.clip()
                }
                const glow = ctx.createRadialGradient(width / 2, height / 2, 4, width / 2, height / 2, 92)
                glow.addColorStop(0, Qt.rgba(0, 0, 0, 0.28))
                glow.addColorStop(1, Qt.rgba(0, 0, 0, 0))
                ctx.fillStyle = glow
                ctx.fillRect(0, 0, width, height)
            }
        }

        Row {
            id: cluster
            objectName: "artworkUtilityCluster"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 10
            anchors.rightMargin: 12
            spacing: 8

            readonly property real toolOpacity: root.artwork.toolOpacity(root.controls, root.lyricsMode)

            PlaybackExtrasCluster {
                objectName: "artworkExtrasCluster"
                extras: root.extras
                isVisible: root.controls && !root.lyricsMode
            }

            PopoverSearchGlass {
                objectName: "artworkSearchGlass"
                visible: root.searchPane !== null && root.model.searchGlassPlacement !== "none"
                searchPane: root.searchPane
                placement: root.model.searchGlassPlacement
                rowSpacing: 8
                onCover: true
                opacity: cluster.toolOpacity
                enabled: cluster.toolOpacity > 0
                Behavior on opacity {
                    NumberAnimation { duration: root.controlsFade; easing: Motion.easeInOut }
                }
                onActivated: root.panelState.searchPaneOpen = true
            }

            ArtworkGlyphButton {
                objectName: "artworkLyricsButton"
                visible: root.lyricsEntry === "lyrics"
                symbol: "music.mic"
                help: "Synced lyrics"
                opacity: cluster.toolOpacity
                enabled: cluster.toolOpacity > 0
                onClicked: root.lyrics.openArtworkLyrics()
            }

            LyricsOnDesktopButton {
                objectName: "artworkLyricsOnDesktopButton"
                visible: root.lyricsEntry === "onYourDesktop"
                style: "artwork"
                opacity: cluster.toolOpacity
                enabled: cluster.toolOpacity > 0
                Behavior on opacity {
                    NumberAnimation { duration: root.controlsFade; easing: Motion.easeInOut }
                }
                onActivated: root.lyrics.returnLyricsFromDesktop()
            }

            ArtworkGlyphButton {
                objectName: "artworkPlaylistsButton"
                symbol: "music.note.list"
                help: root.model.playlistsHelp
                opacity: root.artwork.playlistsOpacity(root.controls, root.lyricsMode)
                enabled: !root.lyricsMode
                onClicked: root.model.openPlaylists()
            }

            ArtworkGlyphButton {
                objectName: "artworkPinButton"
                symbol: root.panelState.isPinned ? "pin.fill" : "pin"
                help: root.model.pinHelp
                opacity: cluster.toolOpacity
                enabled: cluster.toolOpacity > 0
                onClicked: root.model.togglePin()
            }
        }
    }

    // Layer 4: the heart, the title block and the seek row on their scrim.
    Item {
        id: bottomBlock
        objectName: "artworkBottomBlock"
        anchors.fill: parent
        opacity: root.lyricsMode ? 0 : 1
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: root.modeFade; easing: Motion.easeInOut }
        }

        // The line names the width the layout is drawn at: the one for its
        // appearance waits until the layout has been given a width.
        property bool appeared: false
        function log() {
            if (appeared && !root.lyricsMode)
                root.artwork.logArtworkLayout(width)
        }
        function appear() {
            if (!appeared && width > 0) {
                appeared = true
                log()
            }
        }
        readonly property string trackIdentity: root.model.artworkTrackIdentity
        onTrackIdentityChanged: log()
        onWidthChanged: appear()
        Component.onCompleted: appear()
        Connections {
            target: root.artwork
            function onHoverChanged() { bottomBlock.log() }
        }

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 6

            Item {
                width: parent.width
                height: 22

                ArtworkHeart {
                    anchors.horizontalCenter: parent.horizontalCenter
                }
            }

            Item {
                id: textBlock
                objectName: "artworkTextBlock"
                width: parent.width
                height: 8 + textColumn.implicitHeight + root.model.expandedFavoriteBottomPadding
                opacity: root.artwork.textVisible ? 1 : 0
                visible: opacity > 0
                Behavior on opacity {
                    NumberAnimation { duration: root.controlsFade; easing: Motion.easeInOut }
                }

                // Its top is clear, so rounding all four corners shows only
                // at the panel's bottom ones.
                Rectangle {
                    objectName: "artworkTextScrim"
                    anchors.fill: parent
                    radius: root.ownCorners
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0) }
                        GradientStop { position: 0.35; color: Qt.rgba(0, 0, 0, 0.52) }
                        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.78) }
                    }
                }

                Column {
                    id: textColumn
                    x: 14
                    y: 8
                    width: Math.max(textBlock.width - 28, 0)
                    spacing: 6

                    // A new song replaces the block.
                    PanelIdentitySwap {
                        id: overlayText
                        objectName: "artworkOverlayText"
                        width: parent.width
                        height: implicitHeight
                        clip: true
                        key: root.model.artworkTrackIdentity
                        animationKey: key
                        duration: Motion.reduceMotion ? 0 : Motion.trackChangeDuration
                        delegate: overlayForm
                    }

                    // Shown with the controls.
                    PanelSeekRow {
                        objectName: "artworkSeekRow"
                        visible: root.model.showMiniSeekbar && !root.artwork.showsLoadingStatus
                        width: parent.width
                        height: implicitHeight
                        model: root.model
                        namePrefix: "artwork"
                        live: root.artwork.seekLive
                        elapsedText: root.artwork.elapsedText
                        remainingText: root.artwork.remainingText
                        barWidth: root.artwork.seekBarWidth(width)
                        opacity: root.controls ? 1 : 0
                        enabled: root.controls
                        Behavior on opacity {
                            NumberAnimation { duration: root.controlsFade; easing: Motion.easeInOut }
                        }
                    }
                }
            }
        }
    }

    // The top-right corner in lyrics mode: the desktop-lyrics button and the
    // close button.
    Row {
        z: 11
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 10
        anchors.rightMargin: 12
        spacing: 8

        Item {
            id: desktopCorner
            objectName: "artworkDesktopLyricsCorner"
            readonly property string buttonState: root.lyrics?.desktopButton ?? "absent"
            readonly property bool present: root.lyricsMode && buttonState !== "absent"
            anchors.verticalCenter: parent.verticalCenter
            width: desktopButton.width
            height: desktopButton.height
            opacity: present ? root.artwork.closeOpacity(root.controls, root.lyricsMode) : 0
            scale: present || Motion.reduceMotion ? 1 : 0.82
            visible: opacity > 0
            Behavior on opacity {
                NumberAnimation { duration: root.controlsFade; easing: Motion.easeInOut }
            }
            Behavior on scale {
                NumberAnimation { duration: root.controlsFade; easing: Motion.easeInOut }
            }

            DesktopLyricsButton {
                id: desktopButton
                objectName: "artworkDesktopLyricsButton"
                style: "artwork"
                buttonState: desktopCorner.buttonState
                help: root.lyrics?.desktopButtonHelp ?? ""
                enabled: desktopCorner.present
                onActivated: root.lyrics.toggleDesktopLyrics()
            }
        }

        ArtworkGlyphButton {
            objectName: "artworkLyricsClose"
            anchors.verticalCenter: parent.verticalCenter
            symbol: "xmark"
            help: "Close lyrics"
            opacity: root.artwork.closeOpacity(root.controls, root.lyricsMode)
            // Gone once faded out, so the pin beneath keeps its hover and tip.
            visible: opacity > 0
            enabled: root.lyricsMode
            onClicked: root.lyrics.closeArtworkLyrics()
        }
    }

    // The top-left corner: the page the song (or its video) links to.
    AppleMusicPill {
        objectName: "artworkAttributionPill"
        z: 11
        x: 8
        y: 8
        maxWidth: root.artwork.attributionLimit(root.width)
        hugging: Qt.AlignLeft
        visible: root.artwork.attributionURL !== "" && root.artwork.attributionShows(maxWidth)
        onClicked: root.artwork.openAttribution()
    }

    // The loading row while the song's details load, else the title and
    // the subtitle or the status lines.
    Component {
        id: overlayForm
        Item {
            readonly property bool loading: root.artwork.showsLoadingStatus
            width: overlayText.width
            implicitHeight: loading ? 32 : lines.implicitHeight

            Row {
                objectName: "artworkLoadingRow"
                visible: parent.loading
                height: 32
                spacing: 6

                TinyPulseSpinner {
                    anchors.verticalCenter: parent.verticalCenter
                    opacity: 0.8
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Loading song"
                    font.family: Typography.rounded
                    font.pixelSize: 10
                    font.weight: Typography.weight("semibold")
                    color: Qt.rgba(1, 1, 1, 0.72)
                }
            }

            Column {
                id: lines
                visible: !parent.loading
                width: parent.width
                spacing: 2

                MarqueeRow {
                    objectName: "artworkTitle"
                    width: parent.width
                    height: 16
                    clip: true
                    text: root.model.titleText
                    fontSize: 12.5
                    fontWeight: "semibold"
                    fontDesign: "rounded"
                    color: Qt.rgba(1, 1, 1, 0.85)
                    animated: root.model.marqueeActive
                    edgeFade: 10
                }

                // A status shows both its lines in place of the subtitle.
                StatusStack {
                    objectName: "artworkStatusStack"
                    visible: root.model.status.hasStatusDisplay
                    width: parent.width
                    model: root.model.status
                    layoutIndex: 1
                    alignment: Qt.AlignLeft
                }

                MarqueeRow {
                    objectName: "artworkSubtitle"
                    visible: !root.model.status.hasStatusDisplay && root.model.subtitleText.length > 0
                    width: parent.width
                    height: 14
                    clip: true
                    text: root.model.subtitleText
                    fontSize: 10.5
                    fontWeight: "medium"
                    fontDesign: "rounded"
                    color: Qt.rgba(1, 1, 1, 0.78)
                    animated: root.model.marqueeActive
                    edgeFade: 10
                }
            }
        }
    }

    // The heart on the cover: shown with the controls, dimmed while it
    // cannot be used.
    component ArtworkHeart: Item {
        id: heartButton
        objectName: "artworkFavoriteHeart"
        readonly property QtObject heart: root.model.heart
        readonly property bool usable: heart !== null && heart.enabled
        readonly property bool favorite: heart !== null && heart.isFavorite

        visible: heart !== null
        width: 22
        height: 22
        opacity: !root.controls ? 0 : usable ? 1 : 0.4
        Behavior on opacity {
            NumberAnimation { duration: root.controlsFade; easing: Motion.easeInOut }
        }

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Qt.rgba(1, 1, 1, 0.14)
        }

        PanelBouncingSymbol {
            anchors.centerIn: parent
            name: heartButton.favorite ? "heart.fill" : "heart"
            size: 11
            weight: "semibold"
            color: Qt.rgba(1, 1, 1, heartButton.favorite ? 0.95 : 0.7)
            bounceTrigger: heartButton.heart ? heartButton.heart.tick : 0
        }

        MouseArea {
            objectName: "artworkFavoriteHeartArea"
            anchors.fill: parent
            enabled: root.controls && heartButton.usable
            onClicked: heartButton.heart.toggle()
        }

        PanelHelpTip { text: heartButton.heart ? heartButton.heart.help : "" }
    }

    // A bare white glyph on the cover with a shadow that keeps it readable;
    // it takes no clicks while faded out.
    component ArtworkGlyphButton: GlyphButton {
        id: glyphButton
        property string help: ""

        width: 24
        height: 24
        size: 12
        weight: "semibold"
        color: Qt.rgba(1, 1, 1, 0.95)
        haloDiameter: 28
        Accessible.role: Accessible.Button
        Accessible.name: help
        Behavior on opacity {
            NumberAnimation { duration: root.controlsFade; easing: Motion.easeInOut }
        }
        layer.enabled: Rendering.shaderEffects
        layer.effect: DropShadow {
            transparentBorder: true
            radius: 7
            samples: 15
            verticalOffset: 1
            color: Qt.rgba(0, 0, 0, 0.55)
        }

        // A faded button keeps its place (the close button sits on the
        // cluster's corner): it shows no tip while it takes no click.
        PanelHelpTip { text: glyphButton.enabled ? glyphButton.help : "" }
    }
}
