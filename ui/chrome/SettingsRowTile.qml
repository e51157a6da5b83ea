import QtQuick
import Larkspin

// The small tile at the head of a settings row: a 20-point rounded square in
// the row's accent (a faint white one without), the symbol centred on it.
// Decorative: the row carries the label.
Rectangle {
    id: root

    property string systemName
    // A colour, or undefined for the neutral tile.
    property var accent: undefined
    readonly property bool hasAccent: accent !== undefined && accent !== null

    implicitWidth: 20
    implicitHeight: 20
    radius: 5
    color: hasAccent ? accent : Qt.rgba(1, 1, 1, 0.10)
    Accessible.ignored: true

    Symbol {
        anchors.centerIn: parent
        name: root.systemName
        size: 11
        weight: "semibold"
        color: root.hasAccent ? "white" : Qt.rgba(1, 1, 1, 0.85)
    }
}
