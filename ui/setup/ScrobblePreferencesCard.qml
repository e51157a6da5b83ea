import QtQuick
import Larkspin

// "What gets scrobbled", under both scrobbling services' cards while either
// is connected: the per-source checkboxes and the other-apps switches.
SetupCard {
    id: root

    required property QtObject page

    objectName: "scrobblePreferencesCard"
    visible: page.showsPreferences
    title: "What gets scrobbled"

    SetupStepRow {
        objectName: "scrobbleSourcesRow"
        icon: "dot.radiowaves.left.and.right"
        title: "Sources"
        subtitle: "Turn a source off to keep its plays out of your profile."
        controlBelow: true
        Row {
            spacing: 12
            Repeater {
                model: root.page.sources
                delegate: SettingsCheckBox {
                    required property var modelData
                    objectName: "scrobbleSourceBox"
                    text: modelData.title
                    checked: modelData.enabled
                    onToggledTo: value => root.page.setSourceEnabled(modelData.raw, value)
                }
            }
        }
    }
    SetupStepRow {
        objectName: "scrobbleOtherAppsRow"
        icon: "macwindow.on.rectangle"
        title: "Scrobble what other apps play"
        subtitle: root.page.otherAppsSubtitle
        SettingsSwitch {
            objectName: "scrobbleOtherAppsSwitch"
            label: "Scrobble what other apps play"
            enabled: root.page.otherAppsAvailable
            on: root.page.scrobbleOtherApps
            onToggledTo: value => root.page.setScrobbleOtherApps(value)
        }
    }
    SetupStepRow {
        objectName: "scrobbleAnyAppRow"
        visible: root.page.scrobbleOtherApps
        icon: "app.dashed"
        title: "Any app, not only music players"
        subtitle: "Off keeps it to known music apps (Music, Spotify, Tidal, Cider, Plexamp and friends). On follows a browser or Podcasts too, which can put things that are not music on your profile."
        SettingsSwitch {
            objectName: "scrobbleAnyAppSwitch"
            label: "Any app, not only music players"
            on: root.page.scrobbleAnyApp
            onToggledTo: value => root.page.setScrobbleAnyApp(value)
        }
    }
}
