import QtQuick
import Larkspin

// The Notch page over the SurfacePages model: the preview, where the song
// shows, and the notch's own options while the song is there.
Column {
    id: root

    required property QtObject page
    readonly property QtObject settings: page.settings

    width: parent ? parent.width : 0
    spacing: 20
    visible: page.showsContent

    NotchSettingsPreview {
        objectName: "notchPreview"
        width: root.width
        page: root.page
        menuBarHeight: 22
    }

    SetupCard {
        objectName: "notchWhereCard"
        width: root.width
        title: "Where the song shows"
        footer: root.page.notchFooter
        SetupStepRow {
            icon: "macbook"
            title: "Show the song in the notch"
            subtitle: "Cover, title and lyrics in a black pill under the top panel. Off shows the song in the tray instead."
            SettingsSwitch {
                objectName: "songInNotchSwitch"
                on: root.page.songInNotch
                onToggledTo: (value) => root.page.songInNotch = value
                label: "Show the song in the notch"
            }
        }
    }

    SetupCard {
        objectName: "inTheNotchCard"
        visible: root.page.songInNotch
        width: root.width
        title: "In the notch"
        SetupStepRow {
            icon: "photo"
            title: "Artwork in the notch"
            subtitle: "Album art everywhere the notch shows something: the resting strip, the lyric line and the expanded band. Off keeps it to text and controls."
            SettingsSwitch { objectName: "notchArtworkSwitch"; on: root.settings.showNotchArtwork; onToggledTo: (value) => root.settings.showNotchArtwork = value; label: "Artwork in the notch" }
        }
        SetupStepRow {
            icon: "text.quote"
            title: "Lyrics in the notch"
            subtitle: "The line that is playing, in the notch, beside the album cover. Works with the player closed, for songs that have time-synced lyrics."
            SettingsSwitch { objectName: "notchLyricsSwitch"; on: root.settings.showNotchLyrics; onToggledTo: (value) => root.settings.showNotchLyrics = value; label: "Lyrics in the notch" }
        }
        SetupStepRow {
            icon: "sparkles.rectangle.stack"
            title: "Show the song when it changes"
            subtitle: "The notch opens for a moment with the new cover and title, then closes."
            SettingsSwitch { on: root.settings.notchPeeksOnTrackChange; onToggledTo: (value) => root.settings.notchPeeksOnTrackChange = value; label: "Show the song when it changes" }
        }
        SetupStepRow {
            icon: "arrow.up.left.and.arrow.down.right"
            title: "Hide the notch in full-screen apps"
            subtitle: "While an app fills the screen, like a film, a game or a slideshow, the notch stays out of the way and a new song does not open it. It comes back when the app leaves full screen."
            SettingsSwitch { on: root.settings.notchHidesInFullScreen; onToggledTo: (value) => root.settings.notchHidesInFullScreen = value; label: "Hide the notch in full-screen apps" }
        }
    }
}
