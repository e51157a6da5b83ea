import QtQuick

// Where a hidden player would be: a rounded rectangle stroked inside its
// edge with a 1-point line dashed 4 on, 4 off, no fill.
Canvas {
    id: root

    property real radius: 10
    property color color: "white"

    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onRadiusChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.strokeStyle = root.color
        ctx.lineWidth = 1
        ctx.setLineDash([4, 4])
        const r = Math.min(root.radius, width / 2, height / 2)
        ctx.beginPath()
        ctx.roundedRect(0.5, 0.5, width - 1, height - 1, r, r)
        ctx.stroke()
    }
}
