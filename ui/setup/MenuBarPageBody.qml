import QtQuick
import Larkspin

// The Tray page over the SurfacePages model: where the song shows (the
// mirror of the Notch page's switch, where the notch can show) and, while the
// song is beside the icon, its scrolling, its button where a click can reach
// it, and the artist style. A tray icon that draws no label shows the song as
// its tip: only the tip's artist style shows then.
Column {
    id: root

    required property QtObject page
    readonly property QtObject settings: page.settings

    width: parent ? parent.width : 0
    spacing: 20
    visible: page.showsContent

    SetupCard {
        objectName: "menuBarWhereCard"
        visible: root.page.notchOffered
        width: root.width
        title: "Where the song shows"
        footer: root.page.menuBarFooter
        SetupStepRow {
            icon: "menubar.rectangle"
            title: "Show the song in the tray"
            subtitle: "The song beside the tray icon, or in its tip. Off moves the song to the notch; the tray then keeps only the note icon."
            SettingsSwitch {
                objectName: "songInMenuBarSwitch"
                on: root.page.songInMenuBar
                onToggledTo: (value) => root.page.songInMenuBar = value
                label: "Show the song in the tray"
            }
        }
    }

    SetupCard {
        objectName: "inTheMenuBarCard"
        visible: root.page.songInMenuBar && !root.page.trayIcon
        width: root.width
        title: "In the tray"
        SetupStepRow {
            visible: root.page.transportOffered
            icon: "playpause"
            title: "Play and pause from the tray"
            subtitle: "A play or pause button after the title."
            SettingsSwitch { objectName: "transportSwitch"; on: root.settings.showMenuBarTransportControl; onToggledTo: (value) => root.settings.showMenuBarTransportControl = value; label: "Play and pause from the tray" }
        }
        SetupStepRow {
            icon: "text.line.first.and.arrowtriangle.forward"
            title: "Scroll long titles"
            subtitle: "A title too long for the bar scrolls while music plays. Off cuts it short instead."
            SettingsSwitch { on: root.settings.menuBarScrollsLongTitles; onToggledTo: (value) => root.settings.menuBarScrollsLongTitles = value; label: "Scroll long titles" }
        }
    }

    SetupCard {
        objectName: "artistCard"
        visible: root.page.songInMenuBar || root.page.trayIcon
        width: root.width
        title: root.page.trayIcon ? "Artist in the tray icon\u2019s tip" : "Artist beside the tray icon"
        footer: root.page.artistFooter
        SetupStepRow {
            icon: "music.mic"
            title: "Show the artist"
            SettingsSegmentedControl {
                id: artistStyle
                objectName: "artistStyleControl"
                options: [{ id: "title", title: "Off" }, { id: "artistTitle", title: "First" }, { id: "titleArtist", title: "Last" }]
                selection: root.page.artistStyle
                onPicked: (id) => {
                    root.page.artistStyle = id
                    artistStyle.selection = Qt.binding(() => root.page.artistStyle)
                }
            }
        }
    }
}
