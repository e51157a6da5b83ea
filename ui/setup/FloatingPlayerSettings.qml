import QtQuick
import Larkspin

// The Floating player page: five cards over a FloatingPlayerPage, which
// decides every row, text and option; the settings' switches are bound
// through its `switches`.
Column {
    id: root

    required property QtObject page
    readonly property var on: page.switches.values

    spacing: 20
    visible: page.showsCards

    Component.onCompleted: page.setOnScreen(true)
    Component.onDestruction: page.setOnScreen(false)

    component SwitchRow: SetupStepRow {
        id: row
        property string key
        accent: SettingsTint.playback
        SettingsSwitch {
            label: row.title
            on: root.on[row.key] === true
            onToggledTo: value => root.page.switches.set(row.key, value)
        }
    }

    SetupCard {
        width: root.width
        title: "Where it opens"
        footer: root.page.placementFooter
        SetupStepRow {
            icon: "menubar.arrow.down.rectangle"
            accent: SettingsTint.playback
            title: "Player opens"
            SettingsSegmentedControl {
                objectName: "placementControl"
                options: [{ id: "floating", title: "Floating" }, { id: "menuBar", title: "Tray" }]
                selection: root.page.placement
                onPicked: id => {
                    root.page.setPlacement(id)
                    selection = Qt.binding(() => root.page.placement)
                }
            }
        }
    }

    SetupCard {
        width: root.width
        title: "Layout"
        footer: root.page.playerLayoutFooter
        SetupStepRow {
            icon: "rectangle.3.group"
            accent: SettingsTint.playback
            title: "Layout"
            subtitle: "Compact keeps everything side by side; Artwork puts a big cover on top. Floating only: under the tray icon the player uses its popover layout."
            SettingsSegmentedControl {
                objectName: "layoutControl"
                options: [{ id: "compact", title: "Compact" }, { id: "artwork", title: "Artwork" }]
                selection: root.page.layout
                onPicked: id => {
                    root.page.setLayout(id)
                    selection = Qt.binding(() => root.page.layout)
                }
            }
        }
        SwitchRow {
            objectName: "expandArtworkRow"
            visible: root.page.showsExpandArtwork
            key: "expandArtworkByDefault"
            icon: "photo"
            title: "Expand artwork by default"
            subtitle: "You can also click the artwork any time to expand or collapse it."
        }
        SwitchRow {
            key: "showMiniSeekbar"
            icon: "line.3.horizontal.decrease.circle"
            title: "Seek bar"
            subtitle: "Under the title in the Compact layout; over the cover, while the pointer is on the player, in the Artwork layout; under the cover, with its times, in the popover under the tray icon."
        }
        SwitchRow {
            key: "showSpeedControl"
            icon: "gauge.with.dots.needle.33percent"
            title: "Playback speed control"
            subtitle: "Shows the speed button for YouTube, your server and local files. Spotify has no speed control, so it never appears there."
        }
        SwitchRow {
            key: "seasonalTouchesEnabled"
            icon: "flame"
            title: "Seasonal touches"
            subtitle: "A little of the season in the player: candlelight for Halloween (31 October to 7 November), snow, lights and a reindeer for Christmas (18 to 30 December) and gold for New Year (31 December to 2 January). Each comes and goes on its own; turn it off to keep the player the same all year."
        }
        SwitchRow {
            key: "showShuffleRepeatControls"
            icon: "shuffle"
            title: "Shuffle and repeat in playlists"
        }
        SwitchRow {
            key: "enableDynamicAccentFromArtwork"
            icon: "paintpalette"
            title: "Tint the panel from the artwork"
        }
    }

    SetupCard {
        width: root.width
        title: "Lyrics"
        SwitchRow {
            key: "prefersEnglishLetterLyrics"
            icon: "character.textbox"
            title: "Prefer lyrics in English letters"
            subtitle: "When a song's lyrics are also available in English letters, show those. The same words, not a translation; a song with no such version stays in its own script."
        }
    }

    SetupCard {
        width: root.width
        title: "Default source"
        SetupStepRow {
            icon: "dot.radiowaves.left.and.right"
            accent: SettingsTint.source
            title: "Listen with"
            controlBelow: true
            SettingsChoiceCards {
                objectName: "sourceCards"
                width: root.width - 54
                tint: SettingsTint.source
                options: root.page.sourceOptions
                selection: root.page.source
                onPicked: id => {
                    root.page.pickSource(id)
                    selection = Qt.binding(() => root.page.source)
                }
            }
        }
        SetupStepRow {
            objectName: "folderRow"
            visible: root.page.showsFolderRow
            icon: "folder"
            accent: SettingsTint.source
            title: root.page.folderTitle
            subtitle: root.page.folderSubtitle
            SettingsButton {
                objectName: "folderButton"
                text: root.page.folderButton
                onClicked: root.page.chooseFolder()
            }
        }
        SetupStepRow {
            objectName: "artworkSourceRow"
            visible: root.page.showsArtworkSourceRow
            icon: "photo"
            accent: SettingsTint.source
            title: "Artwork from"
            SettingsSegmentedControl {
                options: [{ id: "apple", title: "Apple Music" }, { id: "youtube", title: "YouTube" }]
                selection: root.page.artworkSource
                onPicked: id => {
                    root.page.setArtworkSource(id)
                    selection = Qt.binding(() => root.page.artworkSource)
                }
            }
        }
        SetupStepRow {
            id: keepSpeedRow
            objectName: "keepSpeedRow"
            visible: root.page.showsKeepSpeedRow
            icon: "speedometer"
            accent: SettingsTint.source
            title: "Keep playback speed between tracks"
            subtitle: "Off, every new track starts at normal speed."
            SettingsSwitch {
                objectName: "keepSpeedSwitch"
                label: keepSpeedRow.title
                on: root.page.keepSpeed
                onToggledTo: value => root.page.setKeepSpeed(value)
            }
        }
    }

    SetupCard {
        width: root.width
        title: "History"
        footer: "Larkspin does not upload your music or playlists to external servers."
        SwitchRow {
            key: "recentsEnabled"
            icon: "clock.arrow.circlepath"
            title: "Remember recently played"
            subtitle: "Applies to every source. Off pauses recording; nothing is deleted."
        }
        SetupStepRow {
            objectName: "clearHistoryRow"
            icon: "trash"
            title: "Recently played"
            SettingsButton {
                objectName: "clearHistoryButton"
                text: "Clear History"
                enabled: root.page.canClearHistory
                onClicked: root.page.clearHistory()
            }
        }
    }
}
