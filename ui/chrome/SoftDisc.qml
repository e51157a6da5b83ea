import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// A dark disc with blurred edges, for the shade behind source tiles: the
// item leaves room around the disc for the blur to spread into. A plain
// translucent disc where shader effects are not available.
Item {
    id: root

    property real diameter: 52
    property real blurRadius: 10
    property real shade: 0.35

    width: diameter + 4 * blurRadius
    height: width

    layer.enabled: Rendering.shaderEffects
    layer.effect: FastBlur {
        radius: root.blurRadius * 2
    }

    Rectangle {
        anchors.centerIn: parent
        width: root.diameter
        height: root.diameter
        radius: width / 2
        color: Qt.rgba(0, 0, 0, root.shade)
    }
}
