import QtQuick
import Larkspin

// The page bodies the settings window's page switch places, by page title,
// each over its C++ page model from `models`. Pages without an entry show
// their hero alone.
QtObject {
    id: root

    property var models: ({})
    // The Spotify library pane, placed on the Spotify page while the source
    // is on, over the page's account model.
    property Component spotifyLibraryPane: models["Spotify account"] ? spotifyAccount : null
    property Component spotifyAccount: Component {
        SpotifyLibrarySettingsView { pane: root.models["Spotify account"] }
    }

    readonly property var map: {
        const out = {}
        if (models.general) {
            out["General"] = general
            out["Notch"] = notch
            out["Tray"] = menuBar
            out["Gestures"] = gestures
            out["Keyboard shortcuts"] = keyboardShortcuts
            out["Help"] = help
        }
        if (models["YouTube"])
            out["YouTube"] = youtube
        if (models["Apple Music"])
            out["Apple Music"] = appleMusic
        if (models["Spotify"])
            out["Spotify"] = spotify
        if (models["Desktop"])
            out["Desktop"] = desktop
        if (models["Last.fm"]) {
            out["Last.fm"] = lastfm
            out["ListenBrainz"] = listenBrainz
        }
        return out
    }

    property Component general: Component { GeneralPageBody { page: root.models.general } }
    property Component notch: Component { NotchPageBody { page: root.models.surfaces } }
    property Component menuBar: Component { MenuBarPageBody { page: root.models.surfaces } }
    property Component gestures: Component { GesturesPageBody { page: root.models.shortcuts } }
    property Component keyboardShortcuts: Component { KeyboardShortcutsPageBody { page: root.models.shortcuts } }
    property Component help: Component { HelpPageBody { page: root.models.help } }
    property Component youtube: Component { YouTubePageBody { page: root.models["YouTube"] } }
    property Component appleMusic: Component { AppleMusicPageBody { page: root.models["Apple Music"] } }
    property Component spotify: Component {
        SpotifySettingsPageBody {
            page: root.models["Spotify"]
            libraryPane: root.spotifyLibraryPane
        }
    }
    property Component desktop: Component { DesktopLyricsPageBody { page: root.models["Desktop"] } }
    property Component lastfm: Component { LastFmPageBody { page: root.models["Last.fm"] } }
    property Component listenBrainz: Component { ListenBrainzPageBody { page: root.models["ListenBrainz"] } }
}
