import QtQuick
import Larkspin

// A transport button of the expanded pill: a bold white symbol in a 20-point
// square. A click bounces it once and runs `clicked`; each change of
// `bounceTrigger` (a committed trackpad swipe) bounces it without running
// anything. Under reduce motion nothing bounces.
Item {
    id: root

    property string systemName
    property real size: 10
    property bool reduceMotion: Motion.reduceMotion
    property int bounceTrigger: 0
    property int pressTick: 0

    signal clicked()

    width: 20
    height: 20

    onBounceTriggerChanged: bounce()
    onPressTickChanged: bounce()
    // The new symbol comes up from below as the old one goes.
    onSystemNameChanged: {
        if (!reduceMotion)
            replace.restart()
    }

    function bounce() {
        if (!reduceMotion)
            bounceAnimation.restart()
    }

    PressFeedback {
        anchors.fill: parent
        pressed: tap.pressed
        pressedScale: 0.86

        Symbol {
            id: glyph
            objectName: "transportSymbol"
            anchors.centerIn: parent
            // The triangle's weight sits left of its box.
            anchors.horizontalCenterOffset: root.systemName === "play.fill" ? 0.6 : 0
            name: root.systemName
            size: root.size
            weight: "bold"
            color: Qt.rgba(1, 1, 1, 0.9)
        }
    }

    SymbolBounce {
        id: bounceAnimation
        target: glyph
    }

    ParallelAnimation {
        id: replace
        NumberAnimation { target: glyph; property: "anchors.verticalCenterOffset"; from: 5; to: 0; duration: 180; easing: Motion.easeOut }
        NumberAnimation { target: glyph; property: "opacity"; from: 0; to: 1; duration: 180; easing: Motion.easeOut }
    }

    TapHandler {
        id: tap
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: {
            root.pressTick += 1
            root.clicked()
        }
    }
}
