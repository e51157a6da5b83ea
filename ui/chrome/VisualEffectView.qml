import QtQuick
import Larkspin

// A dark frosted veil over the window's own content (the panel's loading
// veil). Nothing blurs a window's own content here, so this is a dark
// translucent fill with a faint sheen, always in the dark look. material, blendingMode and effectState keep the raw values callers
// pass for the platform's effect view; the fill does not vary with them.
Item {
    id: root

    property int material: 0
    property int blendingMode: 0
    // Named effectState because Item already owns `state`.
    property int effectState: 0
    property real radius: 0

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Qt.rgba(0.11, 0.11, 0.12, 0.86)
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.05) }
            GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0.0) }
        }
    }
}
