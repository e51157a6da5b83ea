import QtQuick
import Larkspin

// The Tray page over the SurfacePages model: where the song shows (the
// mirror of the Notch page's switch) and, while the song is in the menu
// bar, its button, scrolling and artist style. A tray icon draws none of
// them and no notch takes the song: only the artist style of its tip shows.
Column {
    id: root

    required property QtObject page
    readonly property QtObject settings: page.settings

    width: parent ? parent.width : 0
    spacing: 20
    visible: page.showsContent

    SetupCard {
        objectName: "menuBarWhereCard"
        visible: !root.page.trayIcon
        width: root.width
        title: "Where the song shows"
        footer: root.page.menuBarFooter
        SetupStepRow {
            icon: "menubar.rectangle"
            title: "Show the song in the menu bar"
            subtitle: "The song beside the clock. Off moves the song under the notch; the menu bar then keeps only the note icon."
            SettingsSwitch {
                objectName: "songInMenuBarSwitch"
                on: root.page.songInMenuBar
                onToggledTo: (value) => root.page.songInMenuBar = value
                label: "Show the song in the menu bar"
            }
        }
    }

    SetupCard {
        objectName: "inTheMenuBarCard"
        visible: root.page.songInMenuBar && !root.page.trayIcon
        width: root.width
        title: "In the menu bar"
        SetupStepRow {
            icon: "playpause"
            title: "Play and pause from the menu bar"
            subtitle: "A play or pause button after the title."
            SettingsSwitch { objectName: "transportSwitch"; on: root.settings.showMenuBarTransportControl; onToggledTo: (value) => root.settings.showMenuBarTransportControl = value; label: "Play and pause from the menu bar" }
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
        title: root.page.trayIcon ? "Artist in the tray icon\u2019s tip" : "Artist in the menu bar"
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
