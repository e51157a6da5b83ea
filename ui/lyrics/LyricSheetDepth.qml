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

    // The depth as drawn, springing towards `depth`.
    property real shownScale: depth.scale
    property real shownTilt: depth.tilt
    property real shownLift: depth.lift
    property real shownBlur: depth.blur
    property real shownOpacity: depth.opacity

    // Keyed on the distance: a spring delayed by the stagger, or a short
    // ease-in-out under reduce motion.
    readonly property int depthDelay: reduceMotion ? 0 : Math.round(stagger * 1000)
    readonly property int depthDuration: reduceMotion ? 200 : springMs
    readonly property var depthEasing: reduceMotion ? Motion.easeInOut : Motion.spring(0.45, 1)
    Behavior on shownScale {
        enabled: sheet.hasRow
        SequentialAnimation {
            PauseAnimation { duration: sheet.depthDelay }
            NumberAnimation { duration: sheet.depthDuration; easing: sheet.depthEasing }
        }
    }
    Behavior on shownTilt {
        enabled: sheet.hasRow
        SequentialAnimation {
            PauseAnimation { duration: sheet.depthDelay }
            NumberAnimation { duration: sheet.depthDuration; easing: sheet.depthEasing }
        }
    }
    Behavior on shownLift {
        enabled: sheet.hasRow
        SequentialAnimation {
            PauseAnimation { duration: sheet.depthDelay }
            NumberAnimation { duration: sheet.depthDuration; easing: sheet.depthEasing }
        }
    }
    // The blur is drawn only where shader effects run: elsewhere springing
    // it would only cost its animation.
    Behavior on shownBlur {
        enabled: sheet.hasRow && Rendering.shaderEffects
        SequentialAnimation {
            PauseAnimation { duration: sheet.depthDelay }
            NumberAnimation { duration: sheet.depthDuration; easing: sheet.depthEasing }
        }
    }
    Behavior on shownOpacity {
        enabled: sheet.hasRow
        SequentialAnimation {
            PauseAnimation { duration: sheet.depthDelay }
            NumberAnimation { duration: sheet.depthDuration; easing: sheet.depthEasing }
        }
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
    readonly property bool atRest: shownScale === depth.scale && shownTilt === depth.tilt && shownLift === depth.lift
    readonly property matrix4x4 liveMatrix: LyricDepth.matrix(holder.width, holder.height, shownScale, shownTilt,
                                                              shownLift, depth.scale, depth.tilt, depth.lift,
                                                              displayScale)
    property matrix4x4 drawnMatrix
    function drawMatrix() {
        if (atRest || LyricDepth.visiblyMoved(drawnMatrix, liveMatrix, holder.width, holder.height, displayScale))
            drawnMatrix = liveMatrix
    }
    onLiveMatrixChanged: drawMatrix()
    onAtRestChanged: drawMatrix()
    Component.onCompleted: drawnMatrix = liveMatrix

    Item {
        id: holder
        objectName: "sheetDepthContent"
        width: sheet.width
        height: sheet.height
        opacity: LyricDepth.stepped(sheet.shownOpacity, sheet.depth.opacity, LyricDepth.opacityLevel)

        layer.enabled: sheet.shownBlur > 0 && Rendering.shaderEffects
        layer.effect: FastBlur {
            radius: sheet.shownBlur
        }

        transform: [
            Matrix4x4 {
                matrix: sheet.drawnMatrix
            },
            Translate { y: LyricDepth.stepped(sheet.glideShift, 0, 1 / Math.max(0.01, sheet.displayScale)) }
        ]
    }
}
