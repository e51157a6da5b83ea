import QtQuick
import Larkspin

// An on/off setting of a settings row: a mini switch without a drawn label;
// the row's title is its accessible name. `on` is the setting; a click emits
// toggledTo(value) and the switch follows `on` again, so it never shows a
// state the setting did not take.
//
// Drawn here rather than taken from Qt Quick Controls: the desktop styles on
// Linux draw their switch as square blocks, and scaling one down to the mini
// size left a smudge. A rounded track in the accent colour when on, a round
// white knob that slides to the trailing end; dimmed and inert when disabled.
Item {
    id: root

    property string label
    property bool on
    // The regular size, for a page's master switch; mini otherwise.
    property bool regular: false
    signal toggledTo(bool value)

    // The knob sits 1 px inside the track.
    readonly property real inset: 1

    implicitWidth: regular ? 38 : 26
    implicitHeight: regular ? 22 : 15
    opacity: enabled ? 1 : 0.4
    activeFocusOnTab: true

    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checked: on
    Accessible.focusable: true
    Accessible.onToggleAction: flip()
    Accessible.onPressAction: flip()
    Keys.onSpacePressed: flip()

    function flip() {
        if (root.enabled)
            root.toggledTo(!root.on)
    }

    Rectangle {
        id: track
        objectName: "settingsSwitchTrack"
        anchors.fill: parent
        radius: height / 2
        color: root.on ? SettingsTint.updates : Qt.rgba(0.5, 0.5, 0.53, 0.38)
        border.width: 1
        border.color: root.activeFocus ? Qt.rgba(SettingsTint.updates.r, SettingsTint.updates.g,
                                                 SettingsTint.updates.b, 0.9)
                                       : Qt.rgba(0, 0, 0, root.on ? 0 : 0.12)
        Behavior on color {
            ColorAnimation { duration: Motion.snapDuration; easing: Motion.snap }
        }
    }

    Rectangle {
        id: knob
        objectName: "settingsSwitchKnob"
        // Pressed, the knob widens towards the middle, as a finger squashes it.
        readonly property real rest: root.height - 2 * root.inset
        width: hit.pressed ? rest + 3 : rest
        height: rest
        radius: rest / 2
        y: root.inset
        x: root.on ? root.width - root.inset - width : root.inset
        color: hit.pressed ? "#eeeeee" : "white"
        border.width: 0.5
        border.color: Qt.rgba(0, 0, 0, 0.18)
        Behavior on x {
            NumberAnimation { duration: Motion.snapDuration; easing: Motion.snap }
        }
        Behavior on width {
            NumberAnimation { duration: Motion.snapDuration; easing: Motion.snap }
        }
    }

    MouseArea {
        id: hit
        // A few pixels of slack around the small target, as the row gives room.
        anchors.fill: parent
        anchors.margins: -4
        onClicked: root.flip()
    }
}
