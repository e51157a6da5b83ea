import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// A section's icon: a gradient rounded square of `size` in the section's
// tint with the symbol in white, a faint rim and a soft shadow of the tint.
// Decorative: the row or hero beside it carries the label.
Item {
    id: root

    property string systemName
    property color tint: SettingsTint.system
    property real size: 20

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 0.29 * root.size
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.lighter(root.tint, 1.12) }
            GradientStop { position: 1.0; color: root.tint }
        }
        visible: false
    }

    DropShadow {
        anchors.fill: face
        source: face
        color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.28)
        radius: 2.5
        samples: 7
        horizontalOffset: 0
        verticalOffset: 1
    }

    Symbol {
        objectName: "chipSymbol"
        anchors.centerIn: parent
        name: root.systemName
        size: 0.52 * root.size
        weight: "semibold"
        color: "white"
    }

    Rectangle {
        anchors.fill: parent
        radius: face.radius
        color: "transparent"
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.14)
    }
}
