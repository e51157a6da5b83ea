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
        // A blurred copy of the shape, as the 2D context's own shadow would
        // draw it (a Gaussian of half the blur as its deviation), built from
        // nested rounded shapes whose alphas add up to the Gaussian's edge
        // profile. The context's own shadow blurs with a square kernel, which
        // for this blur over the whole card took seconds of the first frame.
        function shadow() {
            const sigma = shadowBlur / 2
            const layers = sigma > 0 ? 16 : 1
            let covered = 0
            // From the outermost shape inwards: a point `spread` outside the
            // shadow's edge lies inside this shape and every one before it.
            for (let i = 0; i < layers; ++i) {
                const spread = sigma > 0 ? 2 * sigma * (1 - 2 * (i + 0.5) / layers) : 0
                const wanted = sigma > 0 ? shadowColor.a * (1 - normal(spread / sigma)) : shadowColor.a
                const alpha = 1 - (1 - wanted) / (1 - covered)
                covered = wanted
                const e = spread, er = Math.max(0, r + spread)
                ctx.fillStyle = Qt.rgba(shadowColor.r, shadowColor.g, shadowColor.b, alpha)
                ctx.beginPath()
                ctx.roundedRect(-e, shadowOffsetY - e, w + 2 * e, h + 2 * e, er, er)
                ctx.fill()
            }
        }
        // The standard normal distribution (Zelen and Severo's approximation).
        function normal(z) {
            const t = 1 / (1 + 0.2316419 * Math.abs(z))
            const tail = 0.3989423 * Math.exp(-z * z / 2)
                * t * (0.3193815 + t * (-0.3565638 + t * (1.781478 + t * (-1.821256 + t * 1.330274))))
            return z > 0 ? 1 - tail : tail
        }

        if (r > 0 && shadowColor.a > 0) {
            // The shadow where the frame shows it: outside the shape (the
            // card's own pixels are cleared again below, so the translucent
            // material does not darken over it).
            shadow()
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
