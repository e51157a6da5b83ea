import QtQuick
import Larkspin

// The right-hand column of the compact layout: the title with its hover
// buttons, the subtitle, the Up Next line, the status, the seek bar and, at
// the bottom, the transport row.
Item {
    id: root

    required property QtObject model
    required property QtObject panelState

    readonly property bool expanded: panelState.isArtExpanded
    readonly property bool mouseOver: panelState.isMouseOver
    // The source's name is the first part of the song key.
    readonly property string sourceName: model.playbackSourceName

    // The stack's spacing 2 around the spacer (at least 2 when expanded, 8
    // when not), then the transport row's top padding 2.
    implicitHeight: upper.implicitHeight + 2 + (expanded ? 2 : 8) + 2 + 2 + transport.implicitHeight

    Column {
        id: upper
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 2

        // 1. Title row.
        Item {
            id: titleRow
            objectName: "titleRow"
            width: parent.width
            height: 18
            // The scrolling title's stepper: the bars of the status line and
            // the seek bar's creep move with its steps, so that they share
            // frames.
            readonly property QtObject stepper: title.current ? title.current.loopStepper ?? null : null

            PanelIdentitySwap {
                id: title
                objectName: "titleMarquee"
                anchors.left: parent.left
                anchors.top: parent.top
                width: parent.width - (cluster.width > 0 ? cluster.width + 8 : 0)
                height: 18
                clip: true
                key: "title-" + (root.expanded ? "expanded" : "normal") + "-" + root.sourceName + "-"
                     + root.model.titleText + "-" + root.model.refreshURL
                animationKey: root.sourceName
                duration: Motion.reduceMotion ? 0 : 250
                opacity: root.model.showsMusicSyncing ? 0.78 : 1.0
                Behavior on opacity {
                    NumberAnimation { duration: 160; easing: Motion.easeInOut }
                }
                delegate: Component {
                    MarqueeRow {
                        width: title.width
                        height: 18
                        text: root.model.titleText
                        fontSize: 14
                        fontWeight: "semibold"
                        fontDesign: "rounded"
                        // The system label colour on the dark panel.
                        color: Qt.rgba(1, 1, 1, 0.85)
                        animated: root.model.marqueeActive
                        edgeFade: 10
                    }
                }
            }

            Row {
                id: cluster
                objectName: "titleCluster"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                // The panel's lyrics when the song has some: their page, or
                // bringing them back while the desktop holds them.
                Row {
                    id: lyricsButtons
                    objectName: "lyricsButtons"
                    readonly property QtObject lyrics: root.model.lyrics ?? null
                    readonly property string entry: lyrics !== null ? lyrics.lyricsEntry : "absent"
                    visible: lyricsButton.opacity > 0 || onDesktopButton.opacity > 0
                    spacing: 6

                    HoverButton {
                        id: lyricsButton
                        objectName: "lyricsButton"
                        shown: root.mouseOver && lyricsButtons.entry === "lyrics"
                        symbol: "music.mic"
                        help: "Synced lyrics"
                        onClicked: lyricsButtons.lyrics.toggleLyricsPage()
                    }

                    LyricsOnDesktopButton {
                        id: onDesktopButton
                        objectName: "lyricsOnDesktopButton"
                        readonly property bool shown: root.mouseOver && lyricsButtons.entry === "onYourDesktop"
                        style: "compact"
                        opacity: shown ? 1 : 0
                        enabled: shown
                        visible: opacity > 0
                        Behavior on opacity {
                            NumberAnimation { duration: 150; easing: Motion.easeOut }
                        }
                        onActivated: lyricsButtons.lyrics.returnLyricsFromDesktop()
                    }
                }

                HoverButton {
                    objectName: "playlistsButton"
                    shown: root.mouseOver
                    symbol: "music.note.list"
                    help: root.model.playbackSourceName === "spotify" ? "Open favourites" : "Open playlists"
                    onClicked: root.model.openPlaylists()
                }

                HoverButton {
                    objectName: "pinButton"
                    shown: root.panelState.isPinned || root.mouseOver
                    symbol: root.panelState.isPinned ? "pin.fill" : "pin"
                    help: root.panelState.isPinned ? "Unpin panel" : "Pin panel"
                    onClicked: root.model.togglePin()
                }
            }
        }

        // 2. Subtitle, unless a status message takes its place.
        PanelIdentitySwap {
            id: subtitle
            objectName: "subtitleMarquee"
            visible: root.model.subtitleText.length > 0 && !root.model.status.hasStatusDisplay
            width: parent.width
            height: 16
            clip: true
            key: "subtitle-" + (root.expanded ? "expanded" : "normal") + "-" + root.model.subtitleText + "-"
                 + root.model.refreshURL
            opacity: root.model.showsMusicSyncing ? 0.75 : 1.0
            Behavior on opacity {
                NumberAnimation { duration: 160; easing: Motion.easeInOut }
            }
            delegate: Component {
                MarqueeRow {
                    width: subtitle.width
                    height: 16
                    text: root.model.subtitleText
                    fontSize: 12
                    fontWeight: "medium"
                    fontDesign: "rounded"
                    color: Qt.rgba(1, 1, 1, 0.75)
                    animated: root.model.marqueeActive
                    edgeFade: 10
                }
            }
        }

        // 3. Up Next line.
        Item {
            id: upNext
            objectName: "upNextLine"
            visible: root.model.hasUpNextLine
            width: parent.width
            height: Math.max(upNextGroup.implicitHeight, exitButton.visible ? 22 : 0)

            Row {
                id: upNextGroup
                anchors.left: parent.left
                anchors.right: exitButton.visible ? exitButton.left : parent.right
                anchors.rightMargin: exitButton.visible ? 4 : 0
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.model.upNextSymbol
                    size: 10
                    weight: "semibold"
                    color: Qt.rgba(1, 1, 1, 0.6)
                }

                Text {
                    objectName: "upNextText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, upNextGroup.width - x)
                    text: root.model.upNextText
                    font.family: Typography.rounded
                    font.pixelSize: 10
                    font.weight: Typography.weight("semibold")
                    color: "white"
                    opacity: root.model.upNextPreview.length > 0 ? 0.78 : 0.6
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Behavior on opacity {
                        NumberAnimation { duration: 250; easing: Motion.easeInOut }
                    }
                }
            }

            // The line opens the library page's Up Next pane.
            Item {
                objectName: "upNextTapArea"
                anchors.fill: upNextGroup
                TapHandler { onTapped: root.panelState.openUpNext() }
                PanelHelpTip { text: "Up Next" }
            }

            Item {
                id: exitButton
                objectName: "upNextExitButton"
                readonly property string help: root.model.exitButtonHelp
                visible: help.length > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22

                Symbol {
                    anchors.centerIn: parent
                    name: "xmark.circle.fill"
                    size: 14
                    weight: "semibold"
                    color: Qt.rgba(1, 1, 1, 0.82)
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: root.model.exitActivePlaylistContext()
                }

                PanelHelpTip { text: exitButton.help }
            }
        }

        // 4. Status: the coordinator's status lines, or the one-line status.
        Item {
            width: parent.width
            height: root.model.status.hasStatusDisplay ? Math.max(32, stack.implicitHeight) : 16

            StatusStack {
                id: stack
                objectName: "compactStatusStack"
                width: parent.width
                model: root.model.status
                layoutIndex: 0
                alignment: Qt.AlignLeft
                opacity: root.model.status.hasStatusDisplay ? 1 : 0
                visible: opacity > 0
                Behavior on opacity {
                    NumberAnimation {
                        duration: Motion.reduceMotion ? 120 : 220
                        easing: Motion.easeInOut
                    }
                }
            }

            StatusView {
                id: statusView
                objectName: "compactStatusView"
                pacer: titleRow.stepper
                visible: !root.model.status.hasStatusDisplay
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 16
                model: root.model.status
            }
        }

        // 5. Seek bar.
        Item {
            objectName: "compactSeekbarRow"
            visible: root.model.showMiniSeekbar
            width: parent.width
            height: 11 + seekbar.height

            PanelSeekbar {
                id: seekbar
                objectName: "compactSeekbar"
                y: 11
                width: parent.width
                height: 8
                hitHeight: 8
                resting: false
                model: root.model
                pacer: titleRow.stepper
                opacity: root.model.duration > 0.25 ? 1.0 : 0.35
                enabled: root.model.duration > 0.25
            }
        }
    }

    // 6 and 7: the flexible spacer, then the transport row at the bottom.
    ControlsRow {
        id: transport
        objectName: "controlsRow"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        model: root.model
    }

    // A title-row button that shows while the pointer is over the panel: it
    // fades and stops taking clicks when hidden.
    component HoverButton: Item {
        id: button

        property bool shown: false
        property string symbol: ""
        property string help: ""
        signal clicked()

        width: 20
        height: 20
        opacity: shown ? 1 : 0
        enabled: shown
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation { duration: 150; easing: Motion.easeOut }
        }

        Symbol {
            anchors.centerIn: parent
            name: button.symbol
            size: 12
            weight: "semibold"
            color: Qt.rgba(1, 1, 1, 0.85)
        }

        MouseArea {
            anchors.fill: parent
            onClicked: button.clicked()
        }

        PanelHelpTip { text: button.help }
    }
}
