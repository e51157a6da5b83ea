import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The player panel's root view: the page of the panel mode (the player in
// its layout, the library page or the lyrics pane), cross-faded on every mode
// change, the loading veil while an in-app player loads, and the overlays,
// all clipped to the panel's rounded shape. The model decides; this file
// places and animates.
Item {
    id: root
    objectName: "miniPlayerView"

    required property QtObject model
    required property QtObject panelState
    // The library page's model; the playlist mode stays empty without one.
    property QtObject libraryPage: null
    // The search pane's controller; no pane and no search button without one.
    property QtObject searchPane: null
    // Questions asked from the library page (a Confirmer), drawn over it.
    property QtObject confirmer: null
    // The trackpad gestures' service (TrackpadGestureService); no swipe
    // feedback without one.
    property QtObject gestures: null
    // The playback extras' cluster model (speed); no speed button without one.
    property QtObject extras: null

    // PanelState.Mode in declaration order.
    readonly property int modePlayer: 0
    readonly property int modePlaylist: 1
    readonly property int modeLyrics: 2

    readonly property int mode: panelState.mode
    readonly property string layoutName: model.playerLayout
    readonly property real panelCornerRadius: 26
    // The popover's ad cover is up: the search pane names the ad's song too.
    readonly property bool adUp: model.popover !== null && model.popover.adUp

    // The measuring scripts' frame count; nothing unless they ask for it.
    readonly property var frameWindow: Window.window
    onFrameWindowChanged: PanelFrameReport.watch(frameWindow)

    // Horizontal travel of a two-finger swipe in progress plus the kick after
    // a committed one.
    readonly property real swipeTravel: (gestures !== null ? gestures.liveTravel : 0) + swipeKick
    readonly property bool swipeTracking: gestures !== null && gestures.isTracking
    // The jolt of the content in a committed swipe's direction.
    property real swipeKick: 0
    readonly property bool showsPlayer: mode === modePlayer

    // A committed swipe bounces its transport button and, unless motion is
    // reduced, jolts the content its way and springs it back.
    function noteSwipeCommit() {
        const previous = gestures.lastWasPrevious
        model.transport.noteSwipeCommit(previous)
        if (Motion.reduceMotion)
            return
        kick.stop()
        swipeKick = previous ? -12 : 12
        kick.start()
    }
    Connections {
        target: root.gestures
        function onCommitCountChanged() { root.noteSwipeCommit() }
    }
    NumberAnimation {
        id: kick
        target: root
        property: "swipeKick"
        to: 0
        duration: Motion.trackChangeDuration
        easing: Motion.trackChange
    }

    // The height the player page would like, for the panel's fit.
    implicitHeight: layoutName === "compact" && compactLoader.item
                    ? compactLoader.item.implicitHeight + 12 + 10
                    : layoutName === "popover" && popoverLoader.item
                      ? popoverLoader.item.implicitHeight + 8 + 8 : 0

    Item {
        id: playerBody
        objectName: "playerBody"
        anchors.fill: parent

        // The software renderer has no shader effects: there the rounded
        // clip is left to the panel frame rather than blanking the panel.
        // The compact player keeps inside the corners, so while it shows
        // alone the mask's offscreen pass (and the second frame the layer
        // asks for after every change) is left out.
        readonly property bool reachesCorners: root.layoutName !== "compact" || playlistPage.visible
                                               || lyricsPage.visible || loadingOverlay.visible
                                               || searchPaneLoader.active
        layer.enabled: Rendering.shaderEffects && reachesCorners
        layer.smooth: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: playerBody.width
                height: playerBody.height
                radius: root.panelCornerRadius
            }
        }

        PanelBackdrop {
            id: backgroundView
            objectName: "backgroundView"
            anchors.fill: parent
            radius: root.panelCornerRadius
            accent: root.model.accent.accentColor
            accentShown: root.model.accent.enabled
        }

        SeasonalLayer {
            objectName: "seasonalBackLayer"
            anchors.fill: parent
            seasons: root.model.seasons
            visible: opacity > 0
            opacity: seasons.backLayerShown ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: Motion.reduceMotion ? 120 : 220; easing: Motion.easeInOut }
            }
            placements: {
                seasons.layersRevision
                return seasons.backLayerShown ? seasons.backLayer(width, height) : []
            }
        }

        ModePage {
            objectName: "playerPage"
            shown: root.mode === root.modePlayer

            Item {
                id: contentView
                objectName: "contentView"
                width: parent.width
                height: parent.height
                x: Motion.reduceMotion ? 0 : root.swipeTravel

                // The search pane's recede: the player fades and shrinks a
                // little away while the pane is over it, and takes no input.
                readonly property bool paneOpen: root.searchPane !== null && root.model.searchPaneShowing
                scale: paneOpen && !Motion.reduceMotion ? 0.96 : 1
                opacity: paneOpen ? 0 : 1
                enabled: !paneOpen
                Accessible.ignored: paneOpen

                // Follows the fingers, springs back when they lift, and
                // leaves the kick its own curve.
                Behavior on x {
                    enabled: !root.swipeTracking && !kick.running
                    NumberAnimation { duration: Motion.settleDuration; easing: Motion.settle }
                }
                Behavior on scale {
                    NumberAnimation {
                        duration: Motion.reduceMotion ? 140 : Motion.paneSwapDuration
                        easing: Motion.reduceMotion ? Motion.easeInOut : Motion.paneSwap
                    }
                }
                Behavior on opacity {
                    NumberAnimation {
                        duration: Motion.reduceMotion ? 140 : Motion.paneSwapDuration
                        easing: Motion.reduceMotion ? Motion.easeInOut : Motion.paneSwap
                    }
                }

                Loader {
                    id: compactLoader
                    objectName: "compactContent"
                    active: root.layoutName === "compact"
                    anchors.fill: parent
                    anchors.leftMargin: 11
                    anchors.rightMargin: 11
                    anchors.topMargin: 12
                    anchors.bottomMargin: 10

                    sourceComponent: CompactLayout {
                        objectName: "compactLayout"
                        model: root.model
                        panelState: root.panelState
                        gestures: root.gestures
                    }
                }

                // The artwork layout fills the page edge to edge.
                Loader {
                    id: artworkBody
                    objectName: "artworkLayoutBody"
                    active: root.layoutName === "artwork"
                    visible: active
                    anchors.fill: parent

                    sourceComponent: ArtworkLayout {
                        model: root.model
                        panelState: root.panelState
                        searchPane: root.searchPane
                        lyrics: root.model.lyrics ?? null
                        extras: root.extras
                        cornerRadius: root.panelCornerRadius
                    }
                }

                // The popover layout: its column, 232 wide, centred, 8 from
                // the top.
                Loader {
                    id: popoverLoader
                    objectName: "popoverLayoutBody"
                    active: root.layoutName === "popover"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 8

                    sourceComponent: PopoverLayout {
                        objectName: "popoverLayout"
                        model: root.model
                        panelState: root.panelState
                        extras: root.extras
                        glassComponent: searchGlass
                        gestures: root.gestures
                    }
                }
            }
        }

        ModePage {
            id: playlistPage
            objectName: "playlistPage"
            shown: root.mode === root.modePlaylist

            Loader {
                id: libraryPageLoader
                objectName: "libraryPageLoader"
                anchors.fill: parent
                active: root.libraryPage !== null && parent.shown
                // By address, so a panel without a library page never needs
                // the page's types.
                function load() {
                    if (active)
                        setSource(Qt.resolvedUrl("LibraryPage.qml"), { page: root.libraryPage })
                }
                onActiveChanged: load()
                Component.onCompleted: load()
            }

            ConfirmDialog {
                objectName: "panelConfirmDialog"
                confirmer: root.confirmer
                // Back to the page's keys once the question is answered.
                onVisibleChanged: if (!visible && libraryPageLoader.item) libraryPageLoader.item.forceActiveFocus()
            }
        }

        ModePage {
            id: lyricsPage
            objectName: "lyricsPage"
            shown: root.mode === root.modeLyrics

            // Made while the page shows or fades: the player's pages pay
            // nothing for the pane.
            Loader {
                objectName: "lyricsViewLoader"
                anchors.fill: parent
                active: root.model.lyricsPane !== null && root.model.lyrics !== null
                        && (lyricsPage.shown || lyricsPage.visible)
                sourceComponent: LyricsView {
                    model: root.model
                }
            }
        }

        LoadingOverlay {
            id: loadingOverlay
            objectName: "loadingOverlay"
            anchors.fill: parent
            opacity: root.panelState.isLocalLoading ? 1 : 0
            visible: opacity > 0
            Behavior on opacity {
                NumberAnimation {
                    duration: Motion.reduceMotion ? 120 : 220
                    easing: Motion.easeInOut
                }
            }
        }

        SeasonalLayer {
            objectName: "seasonalFrontLayer"
            anchors.fill: parent
            seasons: root.model.seasons
            visible: opacity > 0
            opacity: seasons.frontLayerShown ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: Motion.reduceMotion ? 120 : 220; easing: Motion.easeInOut }
            }
            // The artwork layout's buttons along the top edge, which the
            // hanging decorations keep clear of.
            readonly property Item topControls: artworkBody.item ? artworkBody.item.utilityCluster : null
            readonly property real controlsLeft: {
                const c = topControls
                if (!c || !c.visible || c.width <= 0)
                    return -1
                // Re-read whenever the row moves or grows.
                c.x; c.width; width
                return c.mapToItem(this, 0, 0).x
            }
            placements: {
                seasons.layersRevision
                return seasons.frontLayerShown ? seasons.frontLayer(width, controlsLeft) : []
            }
        }

        // The two-finger swipe's hint over the whole player; made anew each
        // time it comes back.
        Loader {
            objectName: "swipeHintOverlay"
            anchors.fill: parent
            active: root.gestures !== null && root.showsPlayer && !root.model.searchPaneShowing
            sourceComponent: SwipeHintView {
                objectName: "swipeHint"
                charge: root.gestures.charge
                armed: root.gestures.armed
                commitCount: root.gestures.commitCount
                commitDirection: root.gestures.lastWasPrevious ? -1 : 1
            }
        }

        // The volume slide's read-out of the artwork layout, in the top
        // trailing corner (the other layouts lay theirs on the cover).
        Item {
            objectName: "volumeHUDOverlay"
            anchors.fill: parent

            VolumeSwipeHUD {
                objectName: "laneVolumeHUD"
                visible: root.gestures !== null && root.layoutName === "artwork" && opacity > 0
                anchors.right: parent.right
                anchors.rightMargin: 12
                y: 52
                width: 28
                height: 118
                style: "lane"
                level: root.gestures !== null && root.gestures.hasVolumeLevel && root.showsPlayer
                       ? root.gestures.volumeLevel : null
            }
        }

        Item {
            objectName: "searchPaneOverlay"
            anchors.fill: parent

            Loader {
                id: searchPaneLoader
                objectName: "searchPaneLoader"
                anchors.fill: parent
                active: root.searchPane !== null && root.model.searchPaneShowing
                // By address, so a panel without a search pane never needs
                // the pane's types.
                function load() {
                    if (active)
                        setSource(Qt.resolvedUrl("PopoverSearchPane.qml"), { model: root.searchPane.model })
                }
                onActiveChanged: load()
                Component.onCompleted: load()

                Binding {
                    target: searchPaneLoader.item
                    when: searchPaneLoader.item !== null
                    property: "hasNowPlaying"
                    value: root.model.titleText !== ""
                }
                Binding {
                    target: searchPaneLoader.item
                    when: searchPaneLoader.item !== null
                    property: "nowPlayingTitle"
                    value: root.adUp ? root.model.popover.adTitle : root.model.titleText
                }
                Binding {
                    target: searchPaneLoader.item
                    when: searchPaneLoader.item !== null
                    property: "nowPlayingArtist"
                    value: root.adUp ? root.model.popover.adSubtitle : root.model.subtitleText
                }
                Binding {
                    target: searchPaneLoader.item
                    when: searchPaneLoader.item !== null
                    property: "isPlaying"
                    value: root.model.isPlaying
                }
                Binding {
                    target: searchPaneLoader.item
                    when: searchPaneLoader.item !== null
                    property: "cover"
                    value: searchPaneCover
                }
                Connections {
                    target: searchPaneLoader.item
                    ignoreUnknownSignals: true
                    function onBack() { root.panelState.searchPaneOpen = false }
                    function onPlayPause() { root.model.transport.performPlayPause() }
                }
            }
        }
    }

    Component {
        id: searchPaneCover
        ArtworkView {
            width: 30
            height: 30
            artPath: root.model.effectiveArtPath
            artURL: root.model.effectiveArtURL
            fallbackURL: root.model.derivedYouTubeThumb
            maxRetryAttempts: 5
            clearMarker: "__LARKSPIN_CLEAR_ART__"
            presentsBlurred: false
            fitsContent: false
            trimsLetterbox: false
            tilesWideImages: false
        }
    }

    Component {
        id: searchGlass
        PopoverSearchGlass {
            visible: root.searchPane !== null && root.model.searchGlassPlacement !== "none"
            searchPane: root.searchPane
            placement: root.model.searchGlassPlacement
            onActivated: root.panelState.searchPaneOpen = true
        }
    }

    // One page of the panel: fully shown in its mode, faded out and inert in
    // the others, cross-fading with the pane-swap curve.
    component ModePage: Item {
        property bool shown: false

        anchors.fill: parent
        opacity: shown ? 1 : 0
        enabled: shown
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation { duration: Motion.paneSwapDuration; easing: Motion.paneSwap }
        }
    }
}
