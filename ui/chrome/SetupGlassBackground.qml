import QtQuick
import Larkspin

// The backdrop of the guided first-run card: a dark translucent material,
// a diagonal sheen, a light in the top-leading corner and a slight darkening
// towards the bottom. It fills whatever frame it is given; the card clips it.
//
// Painted once per size into one image: drawn as live gradient effects it
// cost three full-window shader passes on every frame of anything that moves
// on the card (the source tiles' breath, the guide), which under software
// OpenGL was most of the card's CPU.
Canvas {
    id: root

    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const w = width, h = height
        function fill(style) {
            ctx.fillStyle = style
            ctx.fillRect(0, 0, w, h)
        }
        function linear(x1, y1, stops) {
            const g = ctx.createLinearGradient(0, 0, x1, y1)
            for (const s of stops) {
                g.addColorStop(s[0], s[1])
            }
            return g
        }

        // The material: a dark translucent fill with a faint sheen from the
        // top (VisualEffectView's look, which has no blur on this desktop).
        fill(Qt.rgba(0.11, 0.11, 0.12, 0.86))
        fill(linear(0, h, [[0, Qt.rgba(1, 1, 1, 0.05)], [1, Qt.rgba(1, 1, 1, 0)]]))
        // The diagonal sheen.
        fill(linear(w, h, [[0, Qt.rgba(1, 1, 1, 0.14)], [0.5, Qt.rgba(1, 1, 1, 0.03)], [1, Qt.rgba(0, 0, 0, 0.08)]]))
        // The corner light: white fading out between 12 and 240 points from
        // the top-leading corner.
        const light = ctx.createRadialGradient(0, 0, 0, 0, 0, 240)
        light.addColorStop(12 / 240, Qt.rgba(1, 1, 1, 0.16))
        light.addColorStop(1, Qt.rgba(1, 1, 1, 0))
        fill(light)
        // The darkening towards the bottom.
        fill(linear(0, h, [[0, Qt.rgba(0, 0, 0, 0)], [1, Qt.rgba(0, 0, 0, 0.08)]]))
    }
}
