import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The active row of the three-line lyric preview. Each new `key` (say
// "active3-5") replaces the row: the old one leaves towards the depth of a
// row above, moving out at the top and fading; the new one comes from the
// depth of a row below, moving in from the bottom. Under reduce motion the
// rows only fade (with the reduced depths' blur and opacity). A row keeps the
// text and active flag it was made with, so the leaving one does not change.
// The swap has no timing of its own: the view that holds it animates each
// change of line with `duration` and `easing`.
Item {
    id: swap

    property string key
    property string text
    property bool active: true
    property var wipeClock: null
    property bool reduceMotion: Motion.reduceMotion
    property real displayScale: Screen.devicePixelRatio
    property int duration: Motion.trackChangeDuration
    property var easing: Motion.trackChange

    // A click on the current row.
    signal tapped()

    property Item current: null

    implicitHeight: current ? current.implicitHeight : 0

    readonly property var settled: LyricDepth.depth(0, true, reduceMotion)
    readonly property var below: LyricDepth.depth(1, true, reduceMotion)
    readonly property var above: LyricDepth.depth(-1, true, reduceMotion)

    function replace() {
        if (current)
            current.leave()
        current = rowLayer.createObject(swap, { lineText: text, lineActive: active, entering: current !== null })
    }

    // The first row comes with the swap, whatever sets its first key.
    property bool completed: false
    onKeyChanged: if (completed) replace()
    Component.onCompleted: {
        completed = true
        replace()
    }

    Component {
        id: rowLayer
        Item {
            id: l
            objectName: "compactActiveRow"

            property string lineText
            property bool lineActive
            // false for the first row, which is simply there.
            property bool entering: false
            property bool leaving: false

            // The depth drawn and the one it rests at (for pixel snapping).
            property real dScale: entering ? swap.below.scale : swap.settled.scale
            property real dTilt: entering ? swap.below.tilt : swap.settled.tilt
            property real dLift: entering ? swap.below.lift : swap.settled.lift
            property real dBlur: entering ? swap.below.blur : swap.settled.blur
            property real dOpacity: entering ? 0 : swap.settled.opacity
            property real shift: entering && !swap.reduceMotion ? height : 0
            property var rest: leaving ? swap.above : swap.settled

            width: swap.width
            height: row.implicitHeight
            implicitHeight: row.implicitHeight
            opacity: dOpacity
            enabled: !leaving

            layer.enabled: dBlur > 0 && Rendering.shaderEffects
            layer.effect: FastBlur {
                radius: l.dBlur
            }

            transform: [
                Matrix4x4 {
                    matrix: LyricDepth.matrix(l.width, l.height, l.dScale, l.dTilt, l.dLift, l.rest.scale,
                                              l.rest.tilt, l.rest.lift, swap.displayScale)
                },
                Translate { y: l.shift }
            ]

            function leave() {
                leaving = true
                enter.stop()
                exit.start()
            }

            ParallelAnimation {
                id: enter
                running: l.entering
                NumberAnimation { target: l; property: "dScale"; to: swap.settled.scale; duration: swap.duration; easing: swap.easing }
                NumberAnimation { target: l; property: "dTilt"; to: swap.settled.tilt; duration: swap.duration; easing: swap.easing }
                NumberAnimation { target: l; property: "dLift"; to: swap.settled.lift; duration: swap.duration; easing: swap.easing }
                NumberAnimation { target: l; property: "dBlur"; to: swap.settled.blur; duration: swap.duration; easing: swap.easing }
                NumberAnimation { target: l; property: "dOpacity"; to: swap.settled.opacity; duration: swap.duration; easing: swap.easing }
                NumberAnimation { target: l; property: "shift"; to: 0; duration: swap.duration; easing: swap.easing }
            }
            SequentialAnimation {
                id: exit
                ParallelAnimation {
                    NumberAnimation { target: l; property: "dScale"; to: swap.above.scale; duration: swap.duration; easing: swap.easing }
                    NumberAnimation { target: l; property: "dTilt"; to: swap.above.tilt; duration: swap.duration; easing: swap.easing }
                    NumberAnimation { target: l; property: "dLift"; to: swap.above.lift; duration: swap.duration; easing: swap.easing }
                    NumberAnimation { target: l; property: "dBlur"; to: swap.above.blur; duration: swap.duration; easing: swap.easing }
                    NumberAnimation { target: l; property: "dOpacity"; to: 0; duration: swap.duration; easing: swap.easing }
                    NumberAnimation { target: l; property: "shift"; to: swap.reduceMotion ? 0 : -l.height; duration: swap.duration; easing: swap.easing }
                }
                ScriptAction { script: l.destroy() }
            }

            LyricLineRow {
                id: row
                width: parent.width
                text: l.lineText
                active: l.lineActive
                prominent: true
                wipeClock: swap.wipeClock
                reduceMotion: swap.reduceMotion
                onTapped: swap.tapped()
            }
        }
    }
}
