import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// One row of the scrolling lyric list in depth: the active line a little
// larger and lifted, the rows around it tilted, blurred and faded by their
// distance (LyricDepth), changes springing in with a stagger by distance, and
// a short glide lag when the active line moves on by a line or two. The row
// goes inside; it fills the width and gives the height.
Item {
    id: sheet

    // false: the row shows unchanged.
    property bool hasRow: true
    // The row's index minus the active line's; hasDistance false when no
    // line is active.
    property int distance: 0
    property bool hasDistance: false
    // The active line's index.
    property real phase: 0
    // The list glides into the new active line (its LyricGlideBox said so).
    property bool glides: false
    property bool reduceMotion: Motion.reduceMotion
    property real displayScale: Screen.devicePixelRatio

    default property alias content: holder.data

    implicitHeight: holder.childrenRect.height

    readonly property var depth: hasRow ? LyricDepth.depth(distance, hasDistance, reduceMotion)
                                        : ({ scale: 1, tilt: 0, lift: 0, blur: 0, opacity: 1, parallax: 0 })
    readonly property real stagger: hasRow ? LyricDepth.staggerSeconds(distance, hasDistance, reduceMotion) : 0
    readonly property real parallax: hasRow ? LyricDepth.parallaxPoints(distance, hasDistance, reduceMotion) : 0
    readonly property bool rowGlides: hasRow && LyricDepth.rowGlides(glides, distance, hasDistance, reduceMotion)
    readonly property int springMs: Motion.springDuration(0.45, 1)

    // The depth as drawn: from where the row stood when its depth last
    // changed towards `depth`, all of its parts along one spring delayed by
    // the stagger (a short ease-in-out under reduce motion). One animation
    // per row moves one clock through the wait and the spring, so a frame
    // writes one value and the row's projection is worked out once. The blur
    // is drawn only where shader effects run: elsewhere it is not moved.
    property var fromDepth: null
    property var toDepth: null
    // Milliseconds into the move, and the move's wait, spring and curve as
    // they were when it began.
    property real moveClock: 0
    property int moveDelay: 0
    property int moveDuration: 0
    property var moveEasing: Motion.easeInOut
    // 0 at the start of the move, exactly 1 once it has arrived.
    readonly property real travel: LyricDepth.travel(moveEasing, moveClock, moveDelay, moveDuration)
    readonly property var shown: {
        const to = toDepth || depth
        if (travel === 1 || !fromDepth)
            return to
        const along = (a, b) => a + (b - a) * travel
        return {
            scale: along(fromDepth.scale, to.scale),
            tilt: along(fromDepth.tilt, to.tilt),
            lift: along(fromDepth.lift, to.lift),
            blur: Rendering.shaderEffects ? along(fromDepth.blur, to.blur) : to.blur,
            opacity: along(fromDepth.opacity, to.opacity)
        }
    }
    readonly property real shownScale: shown.scale
    readonly property real shownTilt: shown.tilt
    readonly property real shownLift: shown.lift
    readonly property real shownBlur: shown.blur
    readonly property real shownOpacity: shown.opacity

    NumberAnimation {
        id: depthMove
        target: sheet
        property: "moveClock"
        from: 0
        to: sheet.moveDelay + sheet.moveDuration
        duration: sheet.moveDelay + sheet.moveDuration
    }
    onDepthChanged: {
        const to = toDepth
        if (!to)
            return
        const d = depth
        if (d.scale === to.scale && d.tilt === to.tilt && d.lift === to.lift && d.blur === to.blur
                && d.opacity === to.opacity)
            return
        depthMove.stop()
        // From what is drawn now, also halfway through a move; the target
        // last, so that nothing in between is drawn.
        fromDepth = { scale: shown.scale, tilt: shown.tilt, lift: shown.lift, blur: shown.blur,
                      opacity: shown.opacity }
        // The new distance's stagger, read here: the `stagger` binding may
        // not have followed the distance yet when the depth changes.
        moveDelay = hasRow ? Math.round(LyricDepth.staggerSeconds(distance, hasDistance, reduceMotion) * 1000) : 0
        moveDuration = hasRow ? (reduceMotion ? 200 : springMs) : 0
        moveEasing = reduceMotion ? Motion.easeInOut : Motion.spring(0.45, 1)
        moveClock = 0
        toDepth = d
        if (moveDuration > 0)
            depthMove.start()
    }

    // The two parallax legs: both follow the phase, the first later by the
    // stagger; their difference is the row's passing lag, 0 at rest.
    property real leadLeg: phase
    property real lagLeg: phase
    readonly property real glideShift: parallax * (leadLeg - lagLeg)

    NumberAnimation {
        id: leadAnimation
        target: sheet
        property: "leadLeg"
        duration: sheet.springMs
        easing: Motion.spring(0.45, 1)
    }
    SequentialAnimation {
        id: lagAnimation
        PauseAnimation { duration: Math.round(sheet.stagger * 1000) }
        NumberAnimation {
            id: lagMove
            target: sheet
            property: "lagLeg"
            duration: sheet.springMs
            easing: Motion.spring(0.45, 1)
        }
    }

    // After the bindings of a relayout have settled, so that `glides` and
    // `phase` are read together whichever the list set first. A timer of the
    // row's own, not Qt.callLater: a row the list lets go of before the turn
    // comes must not be called any more (its bindings are gone by then).
    onPhaseChanged: phaseSettled.restart()
    Timer {
        id: phaseSettled
        interval: 0
        onTriggered: sheet.followPhase()
    }
    function followPhase() {
        leadAnimation.stop()
        lagAnimation.stop()
        if (!rowGlides) {
            leadLeg = phase
            lagLeg = phase
            return
        }
        leadAnimation.from = leadLeg
        leadAnimation.to = phase
        lagMove.from = lagLeg
        lagMove.to = phase
        leadAnimation.start()
        lagAnimation.start()
    }

    // What is drawn of the springing depth: opacity in whole levels, the
    // glide in whole device pixels, and a new projection only once a corner
    // of the row moves by half a device pixel or the row comes to rest
    // (FramePolicy), so the springs' tails below that draw no frames.
    readonly property bool atRest: travel === 1
    readonly property matrix4x4 liveMatrix: {
        const to = toDepth || depth
        return LyricDepth.matrix(holder.width, holder.height, shown.scale, shown.tilt, shown.lift, to.scale,
                                 to.tilt, to.lift, displayScale)
    }
    property matrix4x4 drawnMatrix
    function drawMatrix() {
        if (atRest || LyricDepth.visiblyMoved(drawnMatrix, liveMatrix, holder.width, holder.height, displayScale))
            drawnMatrix = liveMatrix
    }
    onLiveMatrixChanged: drawMatrix()
    onAtRestChanged: drawMatrix()
    Component.onCompleted: {
        fromDepth = depth
        toDepth = depth
        drawnMatrix = liveMatrix
    }

    Item {
        id: holder
        objectName: "sheetDepthContent"
        width: sheet.width
        height: sheet.height
        opacity: LyricDepth.stepped(sheet.shown.opacity, (sheet.toDepth || sheet.depth).opacity,
                                    LyricDepth.opacityLevel)

        layer.enabled: sheet.shown.blur > 0 && Rendering.shaderEffects
        layer.effect: FastBlur {
            radius: sheet.shown.blur
        }

        transform: [
            Matrix4x4 {
                matrix: sheet.drawnMatrix
            },
            Translate { y: LyricDepth.stepped(sheet.glideShift, 0, 1 / Math.max(0.01, sheet.displayScale)) }
        ]
    }
}
