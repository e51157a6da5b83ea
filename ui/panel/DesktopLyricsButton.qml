import QtQuick
import Larkspin

// The player's desktop-lyrics button: "menubar.dock.rectangle" at the look
// of its state on its surface (DesktopLyricsButtons), nothing at all for
// "absent". Its help is the state's; it reads as selected in every state but
// off. A click bounces the glyph (not under reduce motion) and asks the host
// to switch desktop lyrics, which the host's C++ does.
DesktopLyricsGlyph {
    id: root

    // "absent", "off", "on" or "onHidden".
    property string buttonState: "absent"
    readonly property var look: DesktopLyricsButtons.look(buttonState, style)

    signal activated()

    symbol: "menubar.dock.rectangle"
    weight: "semibold"
    glyphOpacity: look.opacity
    lit: look.lit
    shadowed: look.shadowed
    selected: buttonState !== "off"
    visible: look.present
    width: look.present ? metrics.frame : 0
    height: look.present ? metrics.frame : 0

    onTapped: {
        root.activated()
        if (!Motion.reduceMotion)
            root.bounce += 1
    }
}
