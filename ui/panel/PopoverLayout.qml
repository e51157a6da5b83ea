import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The popover layout: one narrow column under the status item. The header
// row, the square cover with its overlays, the centred title block, the seek
// row (when the settings show it) and the transport row, stacked with their
// own top paddings and no spacing. While a YouTube ad plays the ad cover,
// its titles and its heart rule take over (model.popover).
Item {
    id: root

    required property QtObject model
    required property QtObject panelState
    // The search button, placed by the header when its placement allows.
    property Component glassComponent: null
    // The trackpad gestures' service, for the volume read-out; none, none shown.
    property QtObject gestures: null
    // The playback extras' cluster model.
    property QtObject extras: null

    readonly property QtObject popover: model.popover
    readonly property bool adUp: popover.adUp
    readonly property bool syncing: model.showsMusicSyncing || model.showsYouTubeArtworkSyncing
    readonly property bool shimmers: syncing && !adUp
    readonly property real coverRadius: 16
    // The ad cover, the heart and the pill come and go together.
    readonly property int adFade: Motion.reduceMotion ? 140 : Motion.trackChangeDuration
    readonly property var adEasing: Motion.reduceMotion ? Motion.easeInOut : Motion.trackChange
    // PanelState.Mode in declaration order.
    readonly property int modePlayer: 0

    width: popover.contentWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: root.width
        spacing: 0

        PopoverHeader {
            id: header
            objectName: "popoverHeader"
            width: parent.width
            model: root.model
            panelState: root.panelState
            extras: root.extras
            glassComponent: root.glassComponent
        }

        Gap { height: 4 }

        Item {
            id: cover
            objectName: "popoverCover"
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.popover.coverSide
            height: width

            // Step 10: in Halloween week the cover casts a flickering candle
            // light around itself, behind it.
            Loader {
                objectName: "popoverCandleGlow"
                anchors.fill: parent
                z: -1
                active: root.model.spooky
                sourceComponent: CandlelightGlow {
                    source: coverBody
                    active: true
                    playing: root.model.displayStateName === "playing"
                    restingColor: Qt.rgba(0, 0, 0, 0.22)
                    restingRadius: 10
                    restingY: 6
                }
            }

            // Steps 1–7: the artwork cross-faded per song, clipped, bumped,
            // shimmering and dimmed while it syncs.
            Item {
                id: coverBody
                anchors.fill: parent
                opacity: root.shimmers ? 0.76 : 1.0
                Behavior on opacity {
                    NumberAnimation { duration: 160; easing: Motion.easeInOut }
                }

                Item {
                    id: coverPicture
                    anchors.fill: parent
                    layer.enabled: Rendering.shaderEffects
                    layer.smooth: true
                    layer.effect: OpacityMask {
                        maskSource: Rectangle {
                            width: coverPicture.width
                            height: coverPicture.height
                            radius: root.coverRadius
                        }
                    }

                    PanelIdentitySwap {
                        id: coverSwap
                        anchors.fill: parent
                        key: "popover-cover|" + root.model.artworkTrackIdentity
                        animationKey: key
                        duration: Motion.reduceMotion ? 0 : 340
                        delegate: Component {
                            ArtworkView {
                                objectName: "popoverArtwork"
                                width: coverSwap.width
                                height: coverSwap.height
                                artPath: root.model.effectiveArtPath
                                artURL: root.model.effectiveArtURL
                                reloadKey: root.model.refreshURL
                                animateSwap: true
                                fallbackURL: root.model.derivedYouTubeThumb
                                maxRetryAttempts: 5
                                clearMarker: "__LARKSPIN_CLEAR_ART__"
                                presentsBlurred: false
                                fitsContent: false
                                trimsLetterbox: false
                                tilesWideImages: false
                            }
                        }
                    }

                    // Without shader effects a ring of the panel's colour
                    // rounds the corners instead of the mask.
                    Rectangle {
                        readonly property real ring: Math.ceil(root.coverRadius * (Math.SQRT2 - 1)) + 1
                        objectName: "popoverCoverCornerRing"
                        visible: !Rendering.shaderEffects
                        anchors.fill: parent
                        anchors.margins: -ring
                        radius: root.coverRadius + ring
                        color: "transparent"
                        border.width: ring
                        border.color: PanelPalette.surface
                    }
                }

                ArtworkSyncShimmerOverlay {
                    objectName: "popoverSyncShimmer"
                    anchors.fill: parent
                    visible: root.shimmers
                    layer.enabled: visible && Rendering.shaderEffects
                    layer.effect: OpacityMask {
                        maskSource: Rectangle {
                            width: cover.width
                            height: cover.height
                            radius: root.coverRadius
                        }
                    }
                }
            }

            // A new song dips the cover and springs it back.
            SequentialAnimation {
                id: bump
                PropertyAction { target: coverBody; property: "scale"; value: 1.0 }
                NumberAnimation {
                    target: coverBody; property: "scale"; to: 0.965; duration: 120
                    easing.type: Easing.InOutCubic
                }
                NumberAnimation {
                    target: coverBody; property: "scale"; to: 1.0; duration: 420
                    easing: Motion.spring(0.36, 0.66)
                }
            }

            // Step 8: the ad countdown cover over the artwork.
            Loader {
                objectName: "popoverAdCover"
                anchors.fill: parent
                active: opacity > 0
                opacity: root.adUp ? 1 : 0
                Behavior on opacity {
                    NumberAnimation { duration: root.adFade; easing: root.adEasing }
                }
                layer.enabled: active && Rendering.shaderEffects
                layer.effect: OpacityMask {
                    maskSource: Rectangle {
                        width: cover.width
                        height: cover.height
                        radius: root.coverRadius
                    }
                }
                sourceComponent: AdCountdownCover {
                    cover: root.popover.adCover
                    artPath: root.model.effectiveArtPath
                    artURL: root.model.effectiveArtURL
                    fallbackURL: root.model.derivedYouTubeThumb
                    reloadKey: root.model.refreshURL
                }
            }

            // Step 9: in Halloween week a ghost flies past the cover; a like
            // starts a new pass.
            Loader {
                objectName: "popoverGhostHaunt"
                anchors.fill: parent
                active: root.model.spooky
                layer.enabled: active && Rendering.shaderEffects
                layer.effect: OpacityMask {
                    maskSource: Rectangle {
                        width: cover.width
                        height: cover.height
                        radius: root.coverRadius
                    }
                }
                sourceComponent: GhostHaunt {
                    clip: !Rendering.shaderEffects
                    trigger: root.model.artworkTrackIdentity + "|"
                             + (root.model.heart !== null ? root.model.heart.ghostLikeTick : 0)
                    playing: root.model.displayStateName === "playing"
                    reduceMotion: root.model.reduceMotion
                }
            }

            // Step 11: the trackpad volume slide's read-out on the cover's leading side.
            VolumeSwipeHUD {
                objectName: "popoverVolumeHUD"
                x: 10
                y: root.popover.volumeTopInset
                width: 28
                height: 118
                style: "leadingLane"
                level: root.gestures !== null && root.gestures.hasVolumeLevel
                       && root.panelState.mode === root.modePlayer ? root.gestures.volumeLevel : null
            }

            // Step 12: the heart, unless the ad hides it, with a soft shadow
            // that lifts it off the picture. The shadow is a shader effect,
            // left out without one. Its layer reaches past the button so the
            // ghost drift's lift and the Spotify dot stay inside it.
            Item {
                id: heartHolder
                objectName: "popoverHeartHolder"
                readonly property real reach: 6
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8 - reach
                width: 22 + 2 * reach
                height: 22 + 2 * reach
                opacity: root.model.heart !== null && (!root.adUp || root.popover.adShowsHeart) ? 1 : 0
                visible: opacity > 0
                Behavior on opacity {
                    NumberAnimation { duration: root.adFade; easing: root.adEasing }
                }
                layer.enabled: visible && Rendering.shaderEffects
                layer.effect: DropShadow {
                    objectName: "popoverHeartShadow"
                    transparentBorder: true
                    color: Qt.rgba(0, 0, 0, 0.35)
                    radius: 4
                    samples: 9
                    horizontalOffset: 0
                    verticalOffset: 1
                }

                FavoriteButton {
                    objectName: "popoverFavoriteButton"
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    heart: root.model.heart
                    onCover: true
                    driftTrigger: root.model.heartDriftTrigger
                    reduceMotion: root.model.reduceMotion
                }
            }

            // Step 13: the Apple Music link, beside the heart.
            AppleMusicPill {
                objectName: "popoverAppleMusicPill"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 8
                maxWidth: root.popover.applePillMaxWidth
                hugging: Qt.AlignRight
                opacity: root.model.showAppleLink && !root.adUp ? 1 : 0
                visible: maxWidth >= 40 && opacity > 0
                Behavior on opacity {
                    NumberAnimation { duration: root.adFade; easing: root.adEasing }
                }
                onClicked: root.model.openAppleLink()
            }

            readonly property string trackIdentity: root.model.artworkTrackIdentity
            onTrackIdentityChanged: {
                if (!Motion.reduceMotion)
                    bump.restart()
            }
        }

        Gap { height: 6 }

        PopoverTitleBlock {
            objectName: "popoverTitleBlock"
            width: parent.width
            model: root.model
            panelState: root.panelState
        }

        Gap { height: 4; visible: seekRow.visible }

        PanelSeekRow {
            id: seekRow
            objectName: "popoverSeekRow"
            visible: root.model.showMiniSeekbar
            width: parent.width
            height: implicitHeight
            model: root.model
            namePrefix: "popover"
            live: root.popover.seekLive
            rests: root.popover.seekRests
            elapsedText: root.popover.seekElapsed
            remainingText: root.popover.seekRemaining
            barWidth: root.popover.seekBarWidth
        }

        Gap { height: 4 }

        Item {
            id: transport
            objectName: "popoverTransportRow"
            width: parent.width
            height: buttons.implicitHeight

            TransportButtons {
                id: buttons
                anchors.centerIn: parent
                model: root.model
            }

            // At Christmas a small tree stands at the row's trailing end; it
            // twinkles only while the panel shows and the plan animates, and
            // clicks pass through it to the buttons.
            ChristmasTree {
                objectName: "popoverTransportTree"
                anchors.right: parent.right
                anchors.rightMargin: 2
                anchors.verticalCenter: parent.verticalCenter
                width: 22.5
                height: 30
                enabled: false
                visible: root.model.seasons.tree
                running: root.model.seasons.running && visible
            }
        }
    }

    component Gap: Item {
        width: 1
    }
}
