import QtQuick
import Larkspin

// The Spotify page: the source switch with the app's status line and,
// while the source is on, the silent-launch switch and the Spotify library
// pane, which the page only places (`libraryPane`, none until one exists).
Column {
    id: root

    required property QtObject page
    property Component libraryPane: null

    width: parent ? parent.width : 0
    spacing: 20

    SetupCard {
        objectName: "spotifyCard"
        width: root.width
        title: "Spotify"

        SetupStepRow {
            objectName: "spotifySourceRow"
            icon: "waveform.circle"
            accent: SettingsTint.source
            usesSpotifyMark: true
            title: "Spotify"
            subtitle: root.page.statusLine
            SettingsSwitch {
                objectName: "spotifySwitch"
                label: "Spotify"
                on: root.page.switches.values.spotifyEnabled
                onToggledTo: value => root.page.switches.set("spotifyEnabled", value)
            }
        }
        SetupStepRow {
            objectName: "spotifySilentLaunchRow"
            visible: root.page.enabled
            icon: "moon.zzz"
            accent: SettingsTint.source
            title: "Open apps silently when you press play"
            subtitle: "If Spotify or YouTube is not already open, Larkspin opens it hidden so nothing takes over your screen. Off means playback waits until you open it yourself."
            SettingsSwitch {
                objectName: "spotifySilentLaunchSwitch"
                label: "Open apps silently when you press play"
                on: root.page.switches.values.spotifyBackgroundLaunchEnabled
                onToggledTo: value => root.page.switches.set("spotifyBackgroundLaunchEnabled", value)
            }
        }
        Loader {
            objectName: "spotifyLibrarySlot"
            width: parent ? parent.width : 0
            active: root.page.enabled && root.libraryPane !== null
            visible: active
            sourceComponent: root.libraryPane
        }
    }
}
