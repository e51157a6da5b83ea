import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The two-finger swipe's hint: a forward or backward glyph that fades in and
// grows at the edge the swipe goes towards, bounces once each time the swipe
// arms, and flicks outward and fades when a skip is committed. Draws what
// SwipeHint decides from the gesture service's values; takes no input, so
// clicks and scrolls reach what lies beneath.
Item {
    id: root

    property real charge: 0
    property bool armed: false
    property int commitCount: 0
    // +1 when the last commit went to the next track, -1 to the previous.
    property int commitDirection: 1
    // The small form.
    property bool compact: false

    // Local animation state, from the initial values each time the view is made.
    property int armTick: 0
    property real flickOffset: 0
    property real flickOpacity: 1
    property bool flicking: false
    property int flickDirection: 1

    readonly property real intensity: SwipeHint.intensity(charge, flicking)
    readonly property int direction: SwipeHint.direction(charge, flicking, flickDirection)
    readonly property real padding: SwipeHint.padding(compact)

    // The values the view is first given are not changes.
    property bool ready: false
    Component.onCompleted: ready = true

    onArmedChanged: {
        if (ready && armed)
            armTick += 1
    }
    onArmTickChanged: {
        if (!Motion.reduceMotion)
            bounce.restart()
    }
    onCommitCountChanged: {
        if (!ready || Motion.reduceMotion)
            return
        flick.stop()
        flickDirection = commitDirection < 0 ? -1 : 1
        flicking = true
        flickOffset = 0
        flickOpacity = 1
        flick.start()
    }

    // The intensity as drawn: every change of it, and of the side that comes
    // with it, moves with the snap preset.
    property real shownIntensity: intensity
    Behavior on shownIntensity {
        NumberAnimation {
            duration: Motion.reduceMotion ? 100 : Motion.snapDuration
            easing: Motion.reduceMotion ? Motion.easeInOut : Motion.snap
        }
    }

    Item {
        id: holder
        objectName: "swipeHintGlyph"
        width: glyph.width
        height: glyph.height
        anchors.verticalCenter: parent.verticalCenter
        x: (root.direction > 0 ? root.width - root.padding - width : root.padding) + root.flickOffset
        opacity: SwipeHint.opacity(root.shownIntensity, root.flickOpacity)
        scale: SwipeHint.scale(root.shownIntensity, Motion.reduceMotion)
        visible: opacity > 0
        readonly property string glyphName: SwipeHint.glyph(root.direction)

        Behavior on x {
            enabled: !root.flicking
            NumberAnimation {
                duration: Motion.reduceMotion ? 100 : Motion.snapDuration
                easing: Motion.reduceMotion ? Motion.easeInOut : Motion.snap
            }
        }

        layer.enabled: visible && Rendering.shaderEffects
        layer.effect: DropShadow {
            transparentBorder: true
            radius: SwipeHint.shadowRadius(root.compact)
            samples: 9
            color: Qt.rgba(0, 0, 0, 0.4)
        }

        Symbol {
            id: glyph
            name: holder.glyphName
            size: SwipeHint.glyphSize(root.compact)
            weight: "bold"
            color: "white"
        }
    }

    SymbolBounce {
        id: bounce
        target: glyph
    }

    // The commit flick: out and faded over 0.24 s, back to the live charge
    // 0.26 s after it began.
    SequentialAnimation {
        id: flick
        ParallelAnimation {
            NumberAnimation {
                target: root
                property: "flickOffset"
                to: SwipeHint.flickOffset(root.compact, root.flickDirection)
                duration: 240
                easing: Motion.easeOut
            }
            NumberAnimation { target: root; property: "flickOpacity"; to: 0; duration: 240; easing: Motion.easeOut }
        }
        PauseAnimation { duration: 20 }
        ScriptAction {
            script: {
                root.flicking = false
                root.flickOffset = 0
                root.flickOpacity = 1
            }
        }
    }
}
