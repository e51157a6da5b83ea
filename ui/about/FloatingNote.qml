import QtQuick
import Larkspin

// One note out of the About icon: from behind the icon's upper part it
// drifts up and sideways, grows, turns and fades over 0.85 s. It never takes
// the pointer.
Item {
    id: root

    property string glyph
    property real dx: 0
    property real noteScale: 1
    property real spin: 0
    property bool flown: false

    width: 13
    height: 13
    enabled: false

    Symbol {
        anchors.centerIn: parent
        name: root.glyph
        size: 13
        weight: "semibold"
        color: Qt.rgba(1, 1, 1, 0.85)
        scale: root.flown ? root.noteScale : 0.6 * root.noteScale
        rotation: root.flown ? root.spin : 0
        opacity: root.flown ? 0 : 1
        transform: Translate {
            x: root.flown ? root.dx : 0.3 * root.dx
            y: root.flown ? -74 : -34
            Behavior on x { NumberAnimation { duration: 850; easing: Motion.easeOut } }
            Behavior on y { NumberAnimation { duration: 850; easing: Motion.easeOut } }
        }
        Behavior on scale { NumberAnimation { duration: 850; easing: Motion.easeOut } }
        Behavior on rotation { NumberAnimation { duration: 850; easing: Motion.easeOut } }
        Behavior on opacity { NumberAnimation { duration: 850; easing: Motion.easeOut } }
    }

    Component.onCompleted: Qt.callLater(() => root.flown = true)
}
