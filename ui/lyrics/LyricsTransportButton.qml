import QtQuick
import Larkspin

// A glyph button of the lyrics pane's transport row; the play/pause button
// is the emphasized one (larger, on a ringed disc). Grows a little under the
// pointer. The pane disables it with `enabled`; it has no disabled look.
Item {
    id: button

    property string systemName
    property bool emphasized: false

    signal clicked()

    property bool hovering: false

    implicitWidth: emphasized ? 26 : 18
    implicitHeight: implicitWidth

    scale: hovering ? 1.16 : 1
    Behavior on scale {
        NumberAnimation { duration: 120; easing: Motion.easeOut }
    }

    Accessible.role: Accessible.Button
    Accessible.name: systemName
    Accessible.onPressAction: if (button.enabled) button.clicked()

    Rectangle {
        objectName: "transportDisc"
        anchors.fill: parent
        visible: button.emphasized
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.18)
        border.width: 0.8
        border.color: Qt.rgba(1, 1, 1, 0.3)
    }

    Symbol {
        objectName: "transportGlyph"
        anchors.centerIn: parent
        name: button.systemName
        size: button.emphasized ? 11 : 9.5
        weight: "semibold"
        color: Qt.rgba(1, 1, 1, button.emphasized ? 0.95 : 0.82)
    }

    HoverTracking {
        onHoverChanged: inside => button.hovering = inside
    }
    MouseArea {
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
