import QtQuick
import Larkspin

// Shows one instance of `delegate` and builds a fresh one whenever `key`
// changes, so a new song gets a new view with fresh state. When
// `animationKey` changed too and `duration` is above 0, the new view fades in
// while the old one fades out; otherwise the swap is immediate.
Item {
    id: root

    property string key: ""
    property string animationKey: ""
    property Component delegate: null
    property int duration: 0

    // The instance on display.
    property Item current: null
    property string lastAnimationKey: ""

    implicitWidth: current ? current.implicitWidth : 0
    implicitHeight: current ? current.implicitHeight : 0

    function rebuild() {
        const animated = current !== null && duration > 0 && animationKey !== lastAnimationKey
        lastAnimationKey = animationKey
        const old = current
        current = delegate ? delegate.createObject(root, { opacity: animated ? 0 : 1 }) : null
        if (old) {
            if (animated)
                fade.createObject(root, { target: old, to: 0, retire: true }).start()
            else
                old.destroy()
        }
        if (animated && current)
            fade.createObject(root, { target: current, to: 1, retire: false }).start()
    }

    onKeyChanged: if (delegate) rebuild()
    onDelegateChanged: rebuild()
    Component.onCompleted: {
        lastAnimationKey = animationKey
        if (!current)
            rebuild()
    }

    Component {
        id: fade

        NumberAnimation {
            // True when the faded view leaves for good.
            property bool retire: false
            property: "opacity"
            duration: root.duration
            easing: Motion.easeInOut
            onFinished: {
                if (retire && target)
                    target.destroy()
                destroy()
            }
        }
    }
}
