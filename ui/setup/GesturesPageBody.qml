import QtQuick
import Larkspin

// The Gestures page: the Touchpad card, once the page is ready. No row for
// haptic feedback: this desktop gives applications no touchpad taps.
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
        title: "Touchpad"
        SetupStepRow {
            icon: "hand.draw"
            title: "Touchpad gestures"
            subtitle: "Swipe two fingers right for the next song, left for the previous. Slide up or down for the volume; over lyrics and playlists it scrolls."
            SettingsSwitch { objectName: "trackpadSwitch"; on: root.settings.trackpadGesturesEnabled; onToggledTo: (value) => root.settings.trackpadGesturesEnabled = value; label: "Touchpad gestures" }
        }
    }
}
