import QtQuick
import Larkspin

// The notch's seasonal window: at Christmas fairy lights hang under the
// pill; in the New Year a moment of two gold bursts beside the pill and
// confetti below it plays on each song change and at midnight, fully shown
// until its last 1.2 s, then fading. The pill hangs centred from the top.
// `model` is the window's NotchSeasonalHost. Takes no pointer events.
Item {
    id: root

    required property QtObject model

    component SideBurst: GoldBurst {
        property rect frame
        visible: root.model.sideBursts
        x: frame.x
        y: frame.y
        width: frame.width
        height: frame.height
        trigger: root.model.burstKey
        running: root.model.animates && moment.visible
        rays: 18
        restingOpacity: 0.85
        peakOpacity: 1
        bloomsOnAppear: true
    }

    FairyLights {
        objectName: "eavesLights"
        readonly property rect frame: { root.model.pillSize; return root.model.eavesLightsFrame(root.width) }
        visible: root.model.eavesLights
        x: frame.x
        y: frame.y
        width: frame.width
        height: frame.height
        chaseTrigger: root.model.trigger
        running: root.model.animates
        spacing: 30
        sag: 3.5
        bulbScale: 1.3
        seed: 9
    }

    Item {
        id: moment
        objectName: "newYearMoment"
        anchors.fill: parent
        visible: (root.model.sideBursts || root.model.confetti) && root.model.momentActive
        // The fade is read from the moment's clock; this animation only asks
        // again while the moment runs.
        property real step: 0
        opacity: { step; root.model.momentActive; return root.model.momentOpacity() }

        NumberAnimation {
            id: fade
            target: moment
            property: "step"
            from: 0
            to: 1
            duration: root.model.momentSeconds * 1000
        }
        Connections {
            target: root.model
            function onMomentChanged() {
                if (root.model.momentActive)
                    fade.restart()
                else
                    fade.stop()
            }
        }

        SideBurst {
            objectName: "leftBurst"
            frame: { root.model.pillSize, root.model.topInset; return root.model.leftBurstFrame(root.width) }
            seed: 9
        }
        SideBurst {
            objectName: "rightBurst"
            frame: { root.model.pillSize, root.model.topInset; return root.model.rightBurstFrame(root.width) }
            seed: 10
        }

        ConfettiTrickle {
            objectName: "momentConfetti"
            readonly property rect frame: { root.model.pillSize; return root.model.confettiFrame(root.width, root.height) }
            visible: root.model.confetti
            x: frame.x
            y: frame.y
            width: frame.width
            height: frame.height
            count: 12
            seed: 61
            running: root.model.animates && moment.visible
            pieceScale: 0.9
            speed: 14
        }
    }
}
