import QtQuick
import Larkspin

// The press response of custom buttons: the content shrinks to pressedScale
// (kept at full size under reduce motion) and dims to 0.86 while pressed.
// Place the content inside; bind `pressed` to the button's pressed state.
// The change springs with Motion.snap, or eases over 0.08 s under reduce
// motion; a release mid-spring turns back from where the content is.
Item {
    id: root

    property bool pressed: false
    property real pressedScale: 0.92

    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height

    scale: pressed && !Motion.reduceMotion ? pressedScale : 1.0
    opacity: pressed ? 0.86 : 1.0

    Behavior on scale {
        NumberAnimation {
            duration: Motion.reduceMotion ? 80 : Motion.snapDuration
            easing: Motion.snap
        }
    }
    Behavior on opacity {
        NumberAnimation {
            duration: Motion.reduceMotion ? 80 : Motion.snapDuration
            easing: Motion.snap
        }
    }
}
