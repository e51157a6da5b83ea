import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The compact layout: the artwork column on the left (the cover, which can
// grow, with the heart under or on it) and the info column on the right, top
// aligned, 12 apart. The info column takes the rest of the width and the
// height it is given; its transport row sits at the bottom.
Item {
    id: root

    required property QtObject model
    required property QtObject panelState
    // The trackpad gestures' service, for the volume read-out; none, none shown.
    property QtObject gestures: null

    readonly property bool expanded: panelState.isArtExpanded
    readonly property real coverRadius: expanded ? 18 : 14
    readonly property bool syncing: model.showsMusicSyncing || model.showsYouTubeArtworkSyncing
    // PanelState.Mode in declaration order.
    readonly property int modePlayer: 0

    // The cover's side, eased along the expansion spring.
    property real side: model.artSide
    Behavior on side {
        NumberAnimation {
            duration: (Motion.reduceMotion, Motion.springDuration(0.35, 0.9))
            easing: (Motion.reduceMotion, Motion.spring(0.35, 0.9))
        }
    }

    readonly property real spacing: 12

    implicitHeight: Math.max(artworkColumn.implicitHeight, info.implicitHeight)

    Column {
        id: artworkColumn
        objectName: "artworkColumn"
        spacing: root.expanded ? 0 : 11
        topPadding: root.model.compactLeftColumnTopPadding

        Item {
            id: artworkBlock
            objectName: "artworkBlock"
            width: root.side
            height: root.side

            // Step 9: in Halloween week the cover casts a flickering candle
            // light around itself, behind it.
            Loader {
                objectName: "compactCandleGlow"
                anchors.fill: parent
                active: root.model.spooky
                sourceComponent: CandlelightGlow {
                    source: coverBody
                    active: true
                    playing: root.model.displayStateName === "playing"
                    restingColor: Qt.rgba(0, 0, 0, root.expanded ? 0.25 : 0.15)
                    restingRadius: root.expanded ? 12 : 6
                    restingY: 6
                }
            }

            Item {
                id: cover
                objectName: "compactCover"
                anchors.fill: parent

                // Steps 1–7: the cover, clipped, with its swap pulse, the
                // syncing shimmer and the syncing dim.
                Item {
                    id: coverBody
                    anchors.fill: parent
                    opacity: root.syncing ? 0.76 : 1.0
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
                            key: "compact-cover|" + root.model.artworkTrackIdentity
                            animationKey: key
                            duration: Motion.reduceMotion ? 0 : 340
                            delegate: Component {
                                ArtworkView {
                                    objectName: "compactArtwork"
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
                        // rounds the corners instead of the mask: the compact
                        // player always sits on the panel's own surface. It
                        // reaches just past the corners' points.
                        Rectangle {
                            readonly property real ring: Math.ceil(root.coverRadius * (Math.SQRT2 - 1)) + 1
                            objectName: "compactCoverCornerRing"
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
                        objectName: "artworkSyncShimmer"
                        anchors.fill: parent
                        visible: root.syncing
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
                    id: swapPulse
                    PropertyAction { target: coverPicture; property: "scale"; value: 1.0 }
                    NumberAnimation {
                        target: coverPicture; property: "scale"; to: 0.965; duration: 120
                        easing.type: Easing.InOutCubic
                    }
                    NumberAnimation {
                        target: coverPicture; property: "scale"; to: 1.0; duration: 420
                        easing: Motion.spring(0.36, 0.66)
                    }
                }

                // Step 8: in Halloween week a ghost flies past the cover; a
                // like starts a new pass.
                Loader {
                    objectName: "ghostHaunt"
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

                WindowDragHandle {
                    anchors.fill: parent
                }

                // Double-click toggles the enlarged cover (when it may grow);
                // the drag handle beneath still moves the panel.
                Item {
                    anchors.fill: parent

                    TapHandler {
                        onDoubleTapped: {
                            if (root.model.canExpandArt)
                                root.model.toggleArtworkExpansion()
                        }
                    }
                }

                HoverHandler {
                    id: coverHover
                }

                Item {
                    id: expandButton
                    objectName: "expandButton"
                    readonly property string help: root.expanded ? "Collapse artwork" : "Expand artwork"
                    readonly property bool hovering: coverHover.hovered
                    readonly property bool hint: root.model.expandHint.shown

                    // The pointer or the one-time hint reveals the button.
                    function reveal(duration) {
                        fade.stop()
                        fade.duration = duration
                        fade.to = (hovering || hint) ? 1 : 0
                        fade.start()
                    }

                    visible: root.model.canExpandArt
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 5
                    width: 20
                    height: 20
                    // Set by reveal(), so the fade is not cut short by a binding.
                    opacity: 0
                    enabled: opacity > 0
                    onHoveringChanged: reveal(150)
                    onHintChanged: reveal(300)
                    Component.onCompleted: opacity = (hovering || hint) ? 1 : 0

                    NumberAnimation {
                        id: fade
                        target: expandButton
                        property: "opacity"
                        easing: Motion.easeInOut
                    }

                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: Qt.rgba(0, 0, 0, 0.45)
                    }

                    Symbol {
                        anchors.centerIn: parent
                        name: root.expanded ? "arrow.down.right.and.arrow.up.left" : "arrow.up.left.and.arrow.down.right"
                        size: 9
                        weight: "semibold"
                        color: Qt.rgba(1, 1, 1, 0.92)
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.model.toggleArtworkExpansion()
                    }

                    PanelHelpTip { text: expandButton.help }
                }
            }

            // The heart on the enlarged cover, above the bottom edge (and
            // the Apple Music pill when it shows).
            FavoriteButton {
                objectName: "expandedFavoriteButtonBody"
                visible: root.model.heart !== null && root.expanded
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: root.model.expandedFavoriteBottomPadding
                heart: root.model.heart
                driftTrigger: root.model.heartDriftTrigger
                reduceMotion: root.model.reduceMotion
            }

            // The trackpad volume slide's read-out, exactly over the cover.
            VolumeSwipeHUD {
                objectName: "coverVolumeHUD"
                anchors.fill: parent
                style: "cover"
                cornerRadius: root.coverRadius
                level: root.gestures !== null && root.gestures.hasVolumeLevel
                       && root.panelState.mode === root.modePlayer ? root.gestures.volumeLevel : null
            }

            AppleMusicPill {
                objectName: "appleMusicPill"
                visible: root.model.showAppleLink && maxWidth >= 40
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 5
                maxWidth: Math.max(root.side - 10, 0)
                hugging: Qt.AlignRight
                onClicked: root.model.openAppleLink()
            }
        }

        // The heart under the cover, while the art is not enlarged.
        FavoriteButton {
            objectName: "favoriteButtonBody"
            visible: root.model.heart !== null && !root.expanded
            width: root.side
            heart: root.model.heart
            driftTrigger: root.model.heartDriftTrigger
            reduceMotion: root.model.reduceMotion
        }
    }

    CompactInfoColumn {
        id: info
        objectName: "compactInfoColumn"
        x: artworkColumn.width + root.spacing
        width: root.width - artworkColumn.width - root.spacing
        height: Math.max(root.height, implicitHeight)
        model: root.model
        panelState: root.panelState
    }

    readonly property string trackIdentity: model.artworkTrackIdentity
    onTrackIdentityChanged: {
        if (!Motion.reduceMotion)
            swapPulse.restart()
    }
}
