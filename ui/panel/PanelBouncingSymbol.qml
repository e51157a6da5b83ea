import QtQuick
import Larkspin

// A symbol that bounces once each time `bounceTrigger` changes (not when it is
// first set). Under reduce motion it stays still.
Item {
    id: root

    property string name: ""
    property real size: 11
    property string weight: "semibold"
    property color color: "white"
    property int bounceTrigger: 0

    implicitWidth: glyph.implicitWidth
    implicitHeight: glyph.implicitHeight

    onBounceTriggerChanged: {
        if (!Motion.reduceMotion)
            bounce.restart()
    }

    Symbol {
        id: glyph
        anchors.centerIn: parent
        name: root.name
        size: root.size
        weight: root.weight
        color: root.color
    }

    SymbolBounce {
        id: bounce
        target: glyph
    }
}
