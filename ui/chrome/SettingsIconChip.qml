import QtQuick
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

    // The shadow, 1 point down and about 2.5 points soft: nested rounded
    // shapes whose alphas add up to a Gaussian blur's edge, spread by
    // [outset, alpha]. A live blur effect per chip cost the first open of
    // the settings window a shader built at run time, and every frame an
    // offscreen pass per chip.
    Repeater {
        model: [[1.875, 0.0187], [0.625, 0.0691], [-0.625, 0.1166], [-1.875, 0.0843]]
        Rectangle {
            required property var modelData
            x: -modelData[0]
            y: 1 - modelData[0]
            width: root.size + 2 * modelData[0]
            height: width
            radius: Math.max(0, face.radius + modelData[0])
            color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, modelData[1])
        }
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 0.29 * root.size
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.lighter(root.tint, 1.12) }
            GradientStop { position: 1.0; color: root.tint }
        }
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
