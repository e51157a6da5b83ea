import QtQuick
import Larkspin

// One tier of the expanded pill's reveal: it comes in from 4 points above
// at 0.96 of its size, `order` tiers after the first (0.065 s apart), and
// all leave together; it leans with the trackpad swipe. Under reduce motion
// the tiers only fade, together. Takes clicks only while revealed.
Item {
    id: root

    property real lean: 0
    property bool leanFollowsFingers: false
    property bool revealed: false
    property int order: 0
    property bool reduceMotion: Motion.reduceMotion
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    enabled: revealed
    opacity: revealed ? 1 : 0
    scale: revealed || reduceMotion ? 1 : 0.96

    readonly property int revealDelay: reduceMotion ? 0 : order * 65 + 40
    readonly property int fadeDuration: reduceMotion ? 140 : Motion.revealDuration
    readonly property var fadeCurve: reduceMotion ? Motion.easeInOut : Motion.reveal

    Behavior on opacity {
        id: fade
        StaggeredAnimation {
            delay: fade.targetValue > 0 ? root.revealDelay : 0
            duration: root.fadeDuration
            easing: root.fadeCurve
        }
    }
    Behavior on scale {
        id: grow
        StaggeredAnimation {
            delay: grow.targetValue === 1 ? root.revealDelay : 0
            duration: root.fadeDuration
            easing: root.fadeCurve
        }
    }

    transform: Translate {
        id: shift
        x: root.lean
        y: root.revealed || root.reduceMotion ? 0 : -4

        Behavior on x {
            enabled: !root.leanFollowsFingers
            NumberAnimation { duration: Motion.settleDuration; easing: Motion.settle }
        }
        Behavior on y {
            id: drop
            StaggeredAnimation {
                delay: drop.targetValue === 0 ? root.revealDelay : 0
                duration: root.fadeDuration
                easing: root.fadeCurve
            }
        }
    }

    Item {
        id: holder
        width: root.width
        height: root.height
    }
}
