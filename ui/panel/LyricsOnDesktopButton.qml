import QtQuick
import Larkspin

// "On your desktop": stands in the panel's lyrics entry while the desktop
// holds the lyrics; the host brings them back on a click. Always on its
// capsule, always selected.
DesktopLyricsGlyph {
    id: root

    signal activated()

    symbol: "music.mic"
    weight: metrics.chipWeight
    lit: true
    help: "On your desktop"
    selected: true

    onTapped: root.activated()
}
