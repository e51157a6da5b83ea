import QtQuick
import Larkspin

// A title line of the notch: 30 points a second with 34 points between the
// copies (or more, as the width asks), moving at once, faded 18 points at
// its edges; a title that may not move fades out at its trailing 14 %.
MarqueeLayerView {
    property real fontSize: 12
    property string fontWeight: "semibold"
    property string fontDesign: "rounded"

    font: Marquee.font(fontSize, fontWeight, fontDesign)
    color: Qt.rgba(1, 1, 1, 0.95)
    speed: 30
    spacing: 34
    gapFollowsWidth: true
    startDelay: 0
    edgeFade: 18
    staticTrailingFadeFraction: 0.14
    bounces: false
    endHold: 1.2
    fadeColor: "black"
    clip: true
    // Ten steps a second at 30 points a second: every step is a frame of the
    // whole pill, which costs the same however little moved.
    loopStep: 3
}
