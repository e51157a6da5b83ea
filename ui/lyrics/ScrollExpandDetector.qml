import QtQuick
import Larkspin

// A transparent catcher laid over the lyrics preview: reports vertical
// scrolling each time more than 10 points have gathered (ScrollCatcher) and
// every click. It keeps the wheel and the clicks: nothing beneath it scrolls
// or is clicked.
MouseArea {
    id: detector

    signal expand()

    acceptedButtons: Qt.AllButtons
    preventStealing: true

    ScrollCatcher {
        id: catcher
        onScrolled: detector.expand()
    }

    onPressed: mouse => {
        mouse.accepted = true
        detector.expand()
    }
    onWheel: wheel => {
        wheel.accepted = true
        catcher.wheel(wheel.pixelDelta.y, wheel.angleDelta.y, wheel.phase === Qt.ScrollEnd)
    }
}
