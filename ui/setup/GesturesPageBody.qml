import QtQuick
import Larkspin

// The Gestures page: the Trackpad card, once the page is ready.
Column {
    id: root

    required property QtObject page
    readonly property QtObject settings: page.settings

    width: parent ? parent.width : 0
    spacing: 20

    SetupCard {
        objectName: "trackpadCard"
        visible: root.page.showsTrackpad
        width: root.width
        title: "Trackpad"
        SetupStepRow {
            icon: "hand.draw"
            title: "Trackpad gestures"
            subtitle: "Swipe two fingers right for the next song, left for the previous. Slide up or down for the volume; over lyrics and playlists it scrolls."
            SettingsSwitch { objectName: "trackpadSwitch"; on: root.settings.trackpadGesturesEnabled; onToggledTo: (value) => root.settings.trackpadGesturesEnabled = value; label: "Trackpad gestures" }
        }
        SetupStepRow {
            icon: "hand.tap"
            title: "Haptic feedback"
            subtitle: "A light tap when a swipe takes, a favourite is saved or the seek bar reaches an end"
            SettingsSwitch { objectName: "hapticsSwitch"; on: root.settings.hapticsEnabled; onToggledTo: (value) => root.settings.hapticsEnabled = value; label: "Haptic feedback" }
        }
    }
}
