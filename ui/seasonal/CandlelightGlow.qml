import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The light the cover casts in Halloween week, laid behind it over the same
// place: while `active` a tight flame light inside a wide low ember glow,
// breathing over 5.2 s and flickering in 0.7 s steps while music plays
// (CandlelightFlicker), each step easing over 0.45 s; otherwise the ordinary
// drop shadow. `source` is the cover that casts it.
Item {
    id: root

    property Item source: null
    property bool active: false
    property bool playing: false
    property color restingColor: Qt.rgba(0, 0, 0, 0.35)
    property real restingRadius: 10
    property real restingY: 4
    readonly property bool reduceMotion: Motion.reduceMotion

    property real breath: 0

    readonly property color flame: Qt.rgba(1.0, 0.72, 0.28, 1)
    readonly property color ember: Qt.rgba(1.0, 0.52, 0.12, 1)

    property real flameOpacity: light.flameOpacity
    property real flameRadius: light.flameRadius
    property real emberOpacity: light.emberOpacity
    property real emberRadius: light.emberRadius
    Behavior on flameOpacity { NumberAnimation { duration: 450; easing.type: Easing.InOutQuad } }
    Behavior on emberOpacity { NumberAnimation { duration: 450; easing.type: Easing.InOutQuad } }

    CandlelightFlicker {
        id: light
        objectName: "candlelight"
        active: root.active
        playing: root.playing
        reduceMotion: root.reduceMotion
        breath: root.breath
        onOnScreenChanged: root.breathe()
    }

    // Swells and shrinks while playing; settles to 0 when paused, under
    // reduce motion and off screen (where nothing should run).
    function breathe() {
        breathing.stop()
        settle.stop()
        if (!root.active || !light.onScreen)
            return
        if (!root.playing || root.reduceMotion) {
            settle.start()
        } else {
            root.breath = 0
            breathing.start()
        }
    }
    onPlayingChanged: breathe()
    onReduceMotionChanged: breathe()
    onActiveChanged: breathe()
    Component.onCompleted: breathe()

    SequentialAnimation {
        id: breathing
        loops: Animation.Infinite
        NumberAnimation { target: root; property: "breath"; from: 0; to: 1; duration: 2600; easing.type: Easing.InOutQuad }
        NumberAnimation { target: root; property: "breath"; from: 1; to: 0; duration: 2600; easing.type: Easing.InOutQuad }
    }
    NumberAnimation { id: settle; target: root; property: "breath"; to: 0; duration: 600; easing.type: Easing.InOutQuad }

    // With shader effects: the source's own shape blurred. Without: soft
    // rounded plates standing in for the two lights, or the resting shadow.
    Loader {
        anchors.fill: parent
        active: Rendering.shaderEffects && root.source !== null
        sourceComponent: Item {
            DropShadow {
                anchors.fill: parent
                visible: root.active
                source: root.source
                transparentBorder: true
                radius: root.emberRadius
                samples: 2 * Math.ceil(root.emberRadius) + 1
                verticalOffset: 8
                color: Qt.rgba(root.ember.r, root.ember.g, root.ember.b, root.emberOpacity)
            }
            DropShadow {
                anchors.fill: parent
                visible: root.active
                source: root.source
                transparentBorder: true
                radius: root.flameRadius
                samples: 2 * Math.ceil(root.flameRadius) + 1
                verticalOffset: 2
                color: Qt.rgba(root.flame.r, root.flame.g, root.flame.b, root.flameOpacity)
            }
            DropShadow {
                anchors.fill: parent
                visible: !root.active
                source: root.source
                transparentBorder: true
                radius: root.restingRadius
                samples: 2 * Math.ceil(root.restingRadius) + 1
                verticalOffset: root.restingY
                color: root.restingColor
            }
        }
    }
    Item {
        anchors.fill: parent
        visible: !Rendering.shaderEffects
        Rectangle {
            objectName: "emberPlate"
            visible: root.active
            anchors.fill: parent
            anchors.margins: -root.emberRadius / 3
            anchors.topMargin: -root.emberRadius / 3 + 8
            anchors.bottomMargin: -root.emberRadius / 3 - 8
            radius: 12
            color: root.ember
            opacity: root.emberOpacity * 0.5
        }
        Rectangle {
            objectName: "flamePlate"
            visible: root.active
            anchors.fill: parent
            anchors.margins: -root.flameRadius / 3
            anchors.topMargin: -root.flameRadius / 3 + 2
            anchors.bottomMargin: -root.flameRadius / 3 - 2
            radius: 10
            color: root.flame
            opacity: root.flameOpacity * 0.5
        }
        Rectangle {
            objectName: "restingPlate"
            visible: !root.active
            anchors.fill: parent
            anchors.topMargin: root.restingY
            anchors.bottomMargin: -root.restingY
            radius: 10
            color: root.restingColor
            opacity: 0.5
        }
    }
}
