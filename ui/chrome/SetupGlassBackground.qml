import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The backdrop of the guided first-run card: a dark translucent material,
// a diagonal sheen, a light in the top-leading corner and a slight darkening
// towards the bottom. It fills whatever frame it is given; the card clips it.
Item {
    id: root
    clip: true

    VisualEffectView {
        anchors.fill: parent
        material: 13
        blendingMode: 1
        effectState: 1
    }

    LinearGradient {
        anchors.fill: parent
        start: Qt.point(0, 0)
        end: Qt.point(width, height)
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.14) }
            GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.03) }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.08) }
        }
    }

    // The corner light: white fading out between 12 and 240 points from the
    // top-leading corner (added light, as a screen blend of white does).
    RadialGradient {
        // Over the whole backdrop with its centre moved to the corner, so no
        // edge of the effect's own rectangle shows inside the card.
        anchors.fill: parent
        horizontalOffset: -width / 2
        verticalOffset: -height / 2
        horizontalRadius: 240
        verticalRadius: 240
        gradient: Gradient {
            GradientStop { position: 12 / 240; color: Qt.rgba(1, 1, 1, 0.16) }
            GradientStop { position: 1.0; color: "transparent" }
        }
    }

    LinearGradient {
        anchors.fill: parent
        start: Qt.point(0, 0)
        end: Qt.point(0, height)
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.08) }
        }
    }
}
