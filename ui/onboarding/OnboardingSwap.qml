import QtQuick
import Larkspin

// Shows one view at a time and plays a transition when it is replaced: the
// arriving view comes in from its transition's insertion values while the
// leaving one, layered under it, goes out to its removal values and is then
// destroyed. `key` names what is shown and picks its view from `views` and
// its transition from `motions` (a ChromeOfferMotion name, see
// flow.transition); a new key swaps. Each view leaves with the removal of
// the transition it arrived with. The first view is shown at once.
Item {
    id: root

    required property var flow
    property string key
    property var views: ({})
    property var motions: ({})
    property Item current: null
    property string shownKey
    property bool ready: false

    implicitHeight: current ? current.implicitHeight : 0

    onKeyChanged: if (ready) swap(true)
    Component.onCompleted: {
        ready = true
        swap(false)
    }

    function swap(animated) {
        if (key === shownKey && current) {
            return
        }
        if (current) {
            current.leave()
            current = null
        }
        shownKey = key
        const body = views[key]
        if (!body) {
            return
        }
        current = layer.createObject(root, { body: body, motion: motions[key] || "" })
        current.enter(animated)
    }

    function curve(name) {
        return name === "reveal" ? Motion.reveal : name === "settle" ? Motion.settle : Motion.easeInOut
    }
    function duration(name) {
        return name === "reveal" ? Motion.revealDuration : name === "settle" ? Motion.settleDuration : 140
    }

    Component {
        id: layer
        Item {
            id: view
            objectName: "swapLayer"
            property Component body
            property string motion
            property bool leaving: false
            property real shift: 0
            width: root.width
            implicitHeight: loader.item ? loader.item.implicitHeight : 0
            height: implicitHeight
            transformOrigin: Item.Top
            transform: Translate { y: view.shift }

            Loader {
                id: loader
                width: parent.width
                sourceComponent: view.body
            }

            function enter(animated) {
                const spec = root.flow.transition(motion, Motion.reduceMotion).insertion
                if (!animated) {
                    return
                }
                opacity = spec.opacity
                scale = spec.scale
                shift = spec.offsetY
                for (const a of [inOpacity, inScale, inShift]) {
                    a.easing = root.curve(spec.curve)
                    a.duration = root.duration(spec.curve)
                }
                arrive.start()
            }
            function leave() {
                const spec = root.flow.transition(motion, Motion.reduceMotion).removal
                leaving = true
                arrive.stop()
                z = -1
                enabled = false
                Accessible.ignored = true
                outOpacity.to = spec.opacity
                outScale.to = spec.scale
                outShift.to = spec.offsetY
                for (const a of [outOpacity, outScale, outShift]) {
                    a.easing = root.curve(spec.curve)
                    a.duration = root.duration(spec.curve)
                }
                depart.start()
            }

            ParallelAnimation {
                id: arrive
                objectName: "arrive"
                NumberAnimation { id: inOpacity; target: view; property: "opacity"; to: 1 }
                NumberAnimation { id: inScale; target: view; property: "scale"; to: 1 }
                NumberAnimation { id: inShift; target: view; property: "shift"; to: 0 }
            }
            SequentialAnimation {
                id: depart
                objectName: "depart"
                ParallelAnimation {
                    NumberAnimation { id: outOpacity; target: view; property: "opacity" }
                    NumberAnimation { id: outScale; target: view; property: "scale" }
                    NumberAnimation { id: outShift; target: view; property: "shift" }
                }
                ScriptAction { script: view.destroy() }
            }
        }
    }
}
