import QtQuick
import Larkspin

// A marquee line with free timing: the gap follows the width, a title that
// may not scroll is clipped hard, and it never bounces. It is one text line
// tall and takes the width its parent gives it, text aligned leading.
MarqueeLayerView {
    gapFollowsWidth: true
    staticTrailingFadeFraction: 0
    bounces: false
    endHold: 1.2
}
