import QtQuick
import Larkspin

// The panel's marquee line: 30 points a second, 26 points between copies
// (or 90 % of the width, whichever is more), 0.55 s before it starts.
MarqueeText {
    id: row

    property real fontSize: 13
    property string fontWeight: "regular"
    property string fontDesign: "default"

    font: Marquee.font(fontSize, fontWeight, fontDesign)
    speed: 30
    spacing: 26
    startDelay: 0.55
    fadeColor: PanelPalette.surface
}
