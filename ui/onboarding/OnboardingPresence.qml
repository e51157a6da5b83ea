import QtQuick
import Larkspin

// Brings its content in and out as `shown` changes: a fade, with a scale
// from `scaleFrom` about its centre (a fade alone under reduce motion). The
// curve is `motion`: "reveal" (Motion.reveal), or an ease-in-out of
// `duration` ms; under reduce motion always an ease-in-out of 140 ms. The
// first value is simply there. Hidden content is not visible, so it takes no
// clicks and is no accessible element; leaving content takes no clicks either.
Item {
    id: root

    property bool shown: true
    property real scaleFrom: 1
    property string motion: "reveal"
    property int duration: 300

    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height
    visible: opacity > 0
    enabled: shown
    opacity: 0

    function rest(on) {
        return on ? 1 : (Motion.reduceMotion ? 1 : scaleFrom)
    }

    Component.onCompleted: {
        opacity = shown ? 1 : 0
        scale = rest(shown)
    }
    onShownChanged: {
        const reduced = Motion.reduceMotion
        for (const a of [fade, grow]) {
            a.easing = reduced || motion !== "reveal" ? Motion.easeInOut : Motion.reveal
            a.duration = reduced ? 140 : motion === "reveal" ? Motion.revealDuration : duration
        }
        fade.to = shown ? 1 : 0
        grow.from = shown && opacity === 0 ? rest(false) : scale
        grow.to = rest(shown)
        presence.restart()
    }

    ParallelAnimation {
        id: presence
        objectName: "presenceMotion"
        NumberAnimation { id: fade; objectName: "presenceFade"; target: root; property: "opacity" }
        NumberAnimation { id: grow; objectName: "presenceGrow"; target: root; property: "scale" }
    }
}
