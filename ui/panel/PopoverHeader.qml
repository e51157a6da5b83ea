import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larkspin

// The popover's header row, leading to trailing: the source chip with its
// menu, the speed button, the search button (where its placement allows), a flexible gap for
// the seasonal decoration, the lyrics button (while panel lyrics can open)
// or "On your desktop" (while the desktop holds them), the playlists button
// and the pin. 24 points high, 4 between items.
RowLayout {
    id: root

    required property QtObject model
    required property QtObject panelState
    property Component glassComponent: null
    // The playback extras' cluster model.
    property QtObject extras: null

    readonly property QtObject popover: model.popover
    // The panel's lyrics coordination; none reads as no lyrics entry.
    readonly property QtObject lyrics: model.lyrics ?? null
    readonly property string lyricsEntry: lyrics ? lyrics.lyricsEntry : "absent"
    readonly property bool lyricsHeldByAd: popover.adUp && popover.adLyricsDisabled

    height: 24
    spacing: 4

    // The source chip: the selected source's symbol, the menu's indicator
    // and, while Spotify plays under another source, the nudge dot.
    Item {
        id: sourceChip
        objectName: "popoverSourceMenu"
        readonly property string help: root.popover.sourceChipHelp
        Layout.preferredWidth: chipRow.implicitWidth + 5 + 2
        Layout.preferredHeight: 22
        Layout.alignment: Qt.AlignVCenter

        Accessible.role: Accessible.ButtonMenu
        Accessible.name: "Source, " + root.popover.sourceName

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.12)
        }

        Row {
            id: chipRow
            x: 5
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3

            Symbol {
                objectName: "popoverSourceGlyph"
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                name: root.popover.sourceChipIcon
                size: 12
                weight: "semibold"
                color: "white"
            }

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.down"
                size: 8
                weight: "semibold"
                color: Qt.rgba(1, 1, 1, 0.6)
            }
        }

        Rectangle {
            objectName: "popoverNudgeDot"
            visible: root.popover.showsNudgeDot
            x: parent.width - width + 1
            y: -1
            width: 5
            height: 5
            radius: 2.5
            color: Qt.rgba(0.12, 0.84, 0.38, 0.9)
        }

        MouseArea {
            anchors.fill: parent
            onClicked: sourceMenu.popup(sourceChip, 0, sourceChip.height + 2)
        }

        PanelHelpTip { text: sourceMenu.opened ? "" : sourceChip.help }

        Menu {
            id: sourceMenu
            objectName: "popoverSourceMenuPopup"
            // The panel's dark surface rather than the controls' light default.
            palette.window: "#2c2c2e"
            palette.base: "#2c2c2e"
            palette.windowText: "white"
            palette.text: "white"
            palette.light: "#48484a"
            palette.midlight: Qt.rgba(1, 1, 1, 0.12)
            palette.mid: "#636366"
            palette.dark: "#8e8e93"

            Instantiator {
                model: root.popover.sourceOptions
                delegate: MenuItem {
                    id: entry
                    required property var modelData
                    objectName: "sourceMenuEntry-" + modelData.source
                    text: modelData.label
                    checkable: true
                    checked: modelData.checked
                    // The source's symbol before its name, after the tick.
                    contentItem: Row {
                        leftPadding: entry.indicator ? entry.indicator.width + entry.spacing : 0
                        spacing: 6

                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: entry.modelData.icon
                            size: 12
                            weight: "semibold"
                            color: entry.palette.windowText
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.text
                            font: entry.font
                            color: entry.palette.windowText
                        }
                    }
                    // A click toggles a checkable entry on its own; the tick
                    // follows the selected source only.
                    onTriggered: {
                        checked = Qt.binding(() => modelData.checked)
                        root.popover.chooseSource(modelData.source)
                    }
                }
                onObjectAdded: (index, object) => sourceMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => sourceMenu.removeItem(object)
            }
        }
    }

    PlaybackExtrasCluster {
        objectName: "popoverExtrasCluster"
        extras: root.extras
        isVisible: root.panelState.isPanelVisible
        unavailableHelp: root.popover.adUp && root.popover.adSpeedDisabled
                         ? "Ad playing. Speed is unavailable until it finishes" : ""
        Layout.preferredWidth: implicitWidth
        Layout.preferredHeight: 24
        Layout.alignment: Qt.AlignVCenter
    }

    Loader {
        objectName: "popoverSearchGlassSlot"
        active: root.glassComponent !== null
        visible: active && item !== null && item.visible
        Layout.preferredWidth: visible ? item.implicitWidth : 0
        Layout.preferredHeight: 24
        sourceComponent: root.glassComponent
        onLoaded: item.rowSpacing = root.spacing
    }

    // The flexible gap; at Christmas baubles hang in it; in the New Year a
    // small gold burst with two sparkles draws over it, where the gap is
    // wide enough.
    Item {
        id: gap
        objectName: "popoverHeaderGapDecoration"
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.preferredHeight: 24
        readonly property QtObject seasons: root.model.seasons

        BaubleCluster {
            objectName: "popoverHeaderBaubles"
            width: parent.width
            height: 34
            y: (parent.height - height) / 2 - 8
            visible: gap.seasons.headerBaubles
            running: gap.seasons.running && visible
            maxDrop: 34
            baubleScale: 0.9
        }

        Item {
            objectName: "popoverHeaderBurst"
            anchors.centerIn: parent
            width: parent.width
            height: parent.height
            visible: gap.seasons.headerGapShown && gap.seasons.headerBurstFits(gap.width)

            GoldBurst {
                anchors.centerIn: parent
                width: 28
                height: 28
                trigger: gap.seasons.momentKey
                running: gap.seasons.running && parent.visible
                rays: 12
                seed: 12
                restingOpacity: 0.95
                peakOpacity: 1
                bloomsOnAppear: false
            }
            SeasonalSparkle {
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: -24
                anchors.verticalCenterOffset: -6
                width: 7
                height: 7
                color: SeasonalPalette.goldPale
                opacity: 1
                twinkle: 1
            }
            SeasonalSparkle {
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: 24
                anchors.verticalCenterOffset: 7
                width: 5
                height: 5
                color: SeasonalPalette.goldPale
                opacity: 0.8
                twinkle: 1
            }
        }
    }

    HeaderButton {
        id: lyricsButton
        objectName: "popoverLyricsButton"
        visible: root.lyricsEntry === "lyrics"
        symbol: "music.mic"
        glyphColor: Qt.rgba(1, 1, 1, 0.85)
        clickable: !root.lyricsHeldByAd
        opacity: root.lyricsHeldByAd ? 0.35 : 1
        help: root.lyricsHeldByAd ? "Ad playing. Lyrics come back with the song" : "Synced lyrics"
        onClicked: root.lyrics.toggleLyricsPage()
    }

    LyricsOnDesktopButton {
        objectName: "popoverLyricsOnDesktopButton"
        visible: opacity > 0
        opacity: root.lyricsEntry === "onYourDesktop" ? 1 : 0
        Behavior on opacity {
            enabled: !Motion.reduceMotion
            NumberAnimation { duration: 200; easing: Motion.easeInOut }
        }
        style: "artwork"
        Layout.preferredWidth: 24
        Layout.preferredHeight: 24
        onActivated: root.lyrics.returnLyricsFromDesktop()
    }

    HeaderButton {
        objectName: "popoverPlaylistsButton"
        symbol: "music.note.list"
        glyphColor: Qt.rgba(1, 1, 1, 0.85)
        help: root.model.playlistsHelp
        onClicked: root.model.openPlaylists()
    }

    HeaderButton {
        objectName: "popoverPinButton"
        symbol: root.panelState.isPinned ? "pin.fill" : "pin"
        glyphColor: Qt.rgba(1, 1, 1, root.panelState.isPinned ? 0.95 : 0.6)
        help: root.panelState.isPinned ? "Unpin panel" : "Pin panel"
        onClicked: root.model.togglePin()
    }

    // A 24-point glyph button of the row with its help tip. The tip sits
    // outside the button, so a disabled button still explains itself.
    component HeaderButton: Item {
        id: button

        property string symbol: ""
        property color glyphColor: "white"
        property string help: ""
        property bool clickable: true
        signal clicked()

        Layout.preferredWidth: 24
        Layout.preferredHeight: 24

        GlyphButton {
            anchors.fill: parent
            symbol: button.symbol
            size: 12
            weight: "semibold"
            color: button.glyphColor
            haloDiameter: 28
            enabled: button.clickable
            Accessible.role: Accessible.Button
            Accessible.name: button.help
            onClicked: button.clicked()
        }

        PanelHelpTip { text: button.help }
    }
}
