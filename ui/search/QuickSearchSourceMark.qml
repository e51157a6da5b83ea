import QtQuick
import Larkspin

// A source's mark on a quick-search surface. Brand images are not bundled on
// this system, so every source shows its symbol: Apple Music "music.note",
// Spotify "waveform.circle", the others their own. The square is 22 on the
// source chip and 36 on target rows and action tiles.
Item {
    id: root

    // "youtube", "appleMusic", "spotify", "subsonic", "localFiles"
    property string source
    // "sourceChip", "targetRow", "actionTile"
    property string surface: "sourceChip"
    property color color: "white"

    readonly property real side: surface === "sourceChip" ? 22 : 36
    readonly property string symbolName: ({
        "youtube": "play.rectangle", "appleMusic": "music.note", "spotify": "waveform.circle",
        "subsonic": "music.note.house", "localFiles": "folder"
    })[source] || "music.note"

    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    Symbol {
        anchors.centerIn: parent
        name: root.symbolName
        size: root.surface === "sourceChip" ? 11 : root.surface === "targetRow" ? 12 : 15
        weight: root.surface === "sourceChip" ? "semibold" : "medium"
        color: root.color
    }
}
