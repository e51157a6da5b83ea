import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// One row of the scrolling lyric list in depth: the active line a little
// larger and lifted, the rows around it tilted, blurred and faded by their
// distance (LyricDepth), changes springing in with a stagger by distance, and
// a short glide lag when the active line moves on by a line or two. The row
// goes inside; it fills the width and gives the height.
//
// The depth as drawn: from where the row stood when its depth last changed
// towards `depth`, all of its parts along one spring delayed by the stagger
// (a short ease-in-out under reduce motion). One animation per row moves one
// clock through the wait and the spring; the depth at that clock, the row's
// projection and what is drawn of them are worked out by LyricDepthMotion, so
// a frame of the spring runs no script here and hands the row a value only
// when it visibly moves (a new projection once a corner moves by half a
// device pixel or the row comes to rest, opacity in whole levels, the glide
// in whole device pixels). The blur is drawn only where shader effects run:
// elsewhere it is not moved.
LyricDepthMotion {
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
    displayScale: Screen.devicePixelRatio
    blurMoves: Rendering.shaderEffects

    default property alias content: holder.data

    implicitHeight: holder.childrenRect.height

    readonly property var depth: hasRow ? LyricDepth.depth(distance, hasDistance, reduceMotion)
                                        : ({ scale: 1, tilt: 0, lift: 0, blur: 0, opacity: 1, parallax: 0 })
    readonly property real stagger: hasRow ? LyricDepth.staggerSeconds(distance, hasDistance, reduceMotion) : 0
    parallax: hasRow ? LyricDepth.parallaxPoints(distance, hasDistance, reduceMotion) : 0
    readonly property bool rowGlides: hasRow && LyricDepth.rowGlides(glides, distance, hasDistance, reduceMotion)
    readonly property int springMs: Motion.springDuration(0.45, 1)

    NumberAnimation {
        id: depthMove
        target: sheet
        property: "clock"
        from: 0
    }
    onDepthChanged: {
        // The new distance's stagger, read here: the `stagger` binding may
        // not have followed the distance yet when the depth changes.
        const delay = hasRow ? Math.round(LyricDepth.staggerSeconds(distance, hasDistance, reduceMotion) * 1000) : 0
        const duration = hasRow ? (reduceMotion ? 200 : springMs) : 0
        // From what is drawn now, also halfway through a move.
        if (!moveTo(depth, delay, duration, reduceMotion ? Motion.easeInOut : Motion.spring(0.45, 1)))
            return
        depthMove.stop()
        depthMove.to = delay + duration
        depthMove.duration = delay + duration
        if (duration > 0)
            depthMove.start()
    }
    Component.onCompleted: place(depth)

    // The two parallax legs: both follow the phase, the first later by the
    // stagger; their difference is the row's passing lag, 0 at rest.
    leadLeg: phase
    lagLeg: phase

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

    Item {
        id: holder
        objectName: "sheetDepthContent"
        width: sheet.width
        height: sheet.height
        opacity: sheet.drawnOpacity

        // Shader effects first: without them the binding never reads the
        // moving blur, and so is not run on every frame of the spring.
        layer.enabled: Rendering.shaderEffects && sheet.shownBlur > 0
        layer.effect: FastBlur {
            radius: sheet.shownBlur
        }

        transform: [
            Matrix4x4 {
                matrix: sheet.drawnMatrix
            },
            Translate { y: sheet.drawnGlide }
        ]
    }
}
