import QtQuick
import Larkspin

// The backdrop of the guided first-run card: a dark translucent material,
// a diagonal sheen, a light in the top-leading corner and a slight darkening
// towards the bottom. It fills whatever frame it is given. With a `radius`
// it is the whole card surface: the material clipped to the rounded card,
// its shadow outside the shape and its rim, a 1-point line inside the edge
// in a gradient from `rimFrom` (top leading) to `rimTo` (bottom trailing).
// The material is see-through only while `translucent` (the window system
// blurs what lies behind the window); else it is opaque in the same tint,
// so nothing behind the window shows under the card's text.
//
// Painted once per size into one image: drawn as live gradient effects it
// cost three full-window shader passes on every frame of anything that moves
// on the card (the source tiles' breath, the guide), which under software
// OpenGL was most of the card's CPU. The shadow and the rim join the same
// image for the same reason.
Canvas {
    id: root

    property real radius: 0
    property bool translucent: false
    property color rimFrom: "transparent"
    property color rimTo: "transparent"
    property color shadowColor: "transparent"
    property real shadowBlur: 0
    property real shadowOffsetY: 0

    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onRadiusChanged: requestPaint()
    onTranslucentChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const w = width, h = height
        const r = Math.min(radius, w / 2, h / 2)
        function card(inset) {
            ctx.beginPath()
            ctx.roundedRect(inset, inset, w - 2 * inset, h - 2 * inset, Math.max(0, r - inset), Math.max(0, r - inset))
        }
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

        if (r > 0 && shadowColor.a > 0) {
            // The shadow where the frame shows it: outside the shape (the
            // card's own pixels are cleared again below, so the translucent
            // material does not darken over it).
            ctx.save()
            ctx.shadowColor = shadowColor
            ctx.shadowBlur = shadowBlur
            ctx.shadowOffsetY = shadowOffsetY
            ctx.fillStyle = Qt.rgba(0, 0, 0, 1)
            card(0)
            ctx.fill()
            ctx.restore()
            ctx.save()
            ctx.globalCompositeOperation = "destination-out"
            card(0)
            ctx.fill()
            ctx.restore()
        }
        ctx.save()
        if (r > 0) {
            card(0)
            ctx.clip()
        }

        // The material: a dark fill with a faint sheen from the top.
        fill(Qt.rgba(0.11, 0.11, 0.12, translucent ? 0.86 : 1))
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

        if (rimFrom.a > 0 || rimTo.a > 0) {
            ctx.lineWidth = 1
            ctx.strokeStyle = linear(w, h, [[0, rimFrom], [1, rimTo]])
            card(0.5)
            ctx.stroke()
        }
        ctx.restore()
    }
}
