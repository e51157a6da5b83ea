import QtQuick

// Moves `target`'s `property` to a new value with the duration and curve of
// one of NotchPlayerViewModel's animations, read at the moment of the
// change; Animation None sets it at once.
NumberAnimation {
    id: tween

    property QtObject viewModel

    function go(value, animation) {
        if (target[property] === value && !running)
            return
        stop()
        const ms = viewModel.animationDuration(animation)
        if (ms <= 0) {
            target[property] = value
            return
        }
        to = value
        duration = ms
        easing = viewModel.animationCurve(animation)
        start()
    }
}
