import QtQuick
import Larkspin

// The round transport button of the player panel: a white system symbol,
// 22 px plain or 34 px emphasized on a translucent disc (the frosted glass
// disc of the original look; Linux draws it as white at 0.16).
//
// Feedback: the press shrink of PressFeedback (0.92); the symbol bounces on
// every click and whenever bounceTrigger changes; a new systemName replaces
// the old symbol down-up (the old one shrinks away as the new one grows in)
// and, when emphasized, sends out a pulse ring; hovering lifts it (1.06 and
// a brighter disc). Reduce motion drops the bounce, the ring, the hover
// scale and the replace's scaling. Disabled: 0.35 opacity, no hover lift.
Item {
    id: root

    property string systemName
    property bool emphasized: false
    property int bounceTrigger: 0

    signal clicked()

    property bool hovered: false
    property int pressTick: 0
    property int pulseTick: 0

    readonly property real frameSize: emphasized ? 34 : 22
    readonly property real symbolSize: emphasized ? 14 : 13
    readonly property color symbolColor: Qt.rgba(1, 1, 1, emphasized ? 0.95 : 0.86)
    readonly property bool lifted: hovered && enabled
    readonly property int bounceKey: pressTick + bounceTrigger

    property string shownName: ""

    implicitWidth: frameSize
    implicitHeight: frameSize

    opacity: enabled ? 1.0 : 0.35
    Behavior on opacity {
        NumberAnimation { duration: 120; easing: Motion.easeOut }
    }

    function opticalOffset(name) {
        return name === "play.fill" ? 0.75 : 0
    }

    onSystemNameChanged: {
        if (shownName !== "" && shownName !== systemName) {
            outgoing.name = shownName
            replace.restart()
            if (emphasized)
                pulseTick += 1
        }
        shownName = systemName
    }
    Component.onCompleted: shownName = systemName

    onBounceKeyChanged: if (!Motion.reduceMotion) bounce.restart()

    HoverTracking {
        onHoverChanged: inside => {
            if (root.hovered !== inside)
                root.hovered = inside
        }
    }

    PressFeedback {
        id: press
        anchors.centerIn: parent
        width: root.frameSize
        height: root.frameSize
        pressed: mouse.pressed
        pressedScale: 0.92

        Item {
            id: lift
            objectName: "controlButtonFrame"
            anchors.fill: parent

            Rectangle {
                id: disc
                objectName: "controlButtonDisc"
                anchors.fill: parent
                radius: width / 2
                visible: root.emphasized
                color: Qt.rgba(1, 1, 1, 0.16)
            }

            Item {
                id: glyphs
                anchors.fill: parent

                Symbol {
                    id: outgoing
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: root.opticalOffset(name)
                    size: root.symbolSize
                    weight: "semibold"
                    color: root.symbolColor
                    opacity: 0
                }

                Symbol {
                    id: current
                    objectName: "controlButtonSymbol"
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: root.opticalOffset(name)
                    name: root.systemName
                    size: root.symbolSize
                    weight: "semibold"
                    color: root.symbolColor
                }
            }

            PulseRing {
                anchors.fill: parent
                visible: root.emphasized && !Motion.reduceMotion
                tick: root.pulseTick
            }
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        onClicked: {
            root.pressTick += 1
            root.clicked()
        }
    }

    SymbolBounce {
        id: bounce
        target: glyphs
    }

    // Down-up replace: the old symbol shrinks away while the new one grows
    // in; under reduce motion the two only cross-fade.
    ParallelAnimation {
        id: replace
        NumberAnimation { target: outgoing; property: "opacity"; from: 1; to: 0; duration: 160; easing.type: Easing.InQuad }
        NumberAnimation { target: outgoing; property: "scale"; from: 1; to: Motion.reduceMotion ? 1 : 0.4; duration: 160; easing.type: Easing.InQuad }
        NumberAnimation { target: current; property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutQuad }
        NumberAnimation { target: current; property: "scale"; from: Motion.reduceMotion ? 1 : 0.4; to: 1; duration: 260; easing.type: Easing.OutBack }
    }

    states: State {
        name: "lifted"
        when: root.lifted
        PropertyChanges { target: lift; scale: Motion.reduceMotion ? 1.0 : 1.06 }
        // A brightness lift of 0.12 leaves the white symbol white; over the
        // dark panel it shows as a brighter disc.
        PropertyChanges { target: disc; color: Qt.rgba(1, 1, 1, 0.28) }
    }

    transitions: [
        Transition {
            to: "lifted"
            NumberAnimation { property: "scale"; duration: 120; easing: Motion.easeOut }
            ColorAnimation { duration: 120; easing: Motion.easeOut }
        },
        Transition {
            from: "lifted"
            NumberAnimation { property: "scale"; duration: 180; easing: Motion.easeOut }
            ColorAnimation { duration: 180; easing: Motion.easeOut }
        }
    ]
}
