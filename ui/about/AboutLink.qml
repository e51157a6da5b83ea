import QtQuick
import Larkspin

// One link of the About window's bottom row: a small symbol over its title,
// brighter under the pointer, shrinking a little while pressed.
Item {
    id: root

    property string icon
    property string title
    property bool reduceMotion: false
    signal activated()

    readonly property bool hovered: hover.hovered

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    Accessible.role: Accessible.Link
    Accessible.name: title

    Row {
        id: label
        spacing: 4
        anchors.centerIn: parent
        opacity: root.hovered ? 1 : 0.78
        scale: tap.pressed ? 0.95 : 1
        Behavior on opacity {
            NumberAnimation {
                duration: root.reduceMotion ? 140 : Motion.springDuration(0.26, 0.8)
                easing: root.reduceMotion ? Motion.easeInOut : Motion.spring(0.26, 0.8)
            }
        }
        Behavior on scale {
            NumberAnimation { duration: Motion.springDuration(0.2, 0.7); easing: Motion.spring(0.2, 0.7) }
        }

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 10
            weight: "semibold"
            color: "white"
            transform: Translate { y: root.hovered && !root.reduceMotion ? -1 : 0 }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            color: "white"
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        id: tap
        onTapped: root.activated()
    }
}
