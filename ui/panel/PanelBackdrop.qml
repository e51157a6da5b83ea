import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The panel's glass backdrop under every page: the dark veil, tinted black,
// glowing in the cover's accent while the accent setting is on.
//
// Without shader effects Qt paints these panel-sized rounded shapes again
// under every strip a frame changes, the gradients as whole paths. There the
// backdrop is shown from a still picture of itself while it rests, taken
// again when its size, accent or setting changes, and drawn live until the
// new picture has arrived (as during the accent's fade).
Item {
    id: root

    property real radius: 0
    property color accent: "transparent"
    property bool accentShown: false
    // What the renderer can do decides; a test may compare both ways.
    property bool pictured: !Rendering.shaderEffects

    readonly property bool fromPicture: bands.shown

    Behavior on accent {
        ColorAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    Item {
        id: drawing
        objectName: "backdropDrawing"
        anchors.fill: parent
        opacity: root.fromPicture ? 0 : 1

        VisualEffectView {
            anchors.fill: parent
            radius: root.radius
        }
        Rectangle {
            anchors.fill: parent
            radius: root.radius
            color: Qt.rgba(0, 0, 0, 0.46)
        }
        Item {
            id: accentGlows
            objectName: "accentGlows"
            anchors.fill: parent
            visible: root.accentShown
            readonly property color glow: root.accent

            Rectangle {
                objectName: "accentLinearGlow"
                anchors.fill: parent
                radius: root.radius
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(accentGlows.glow.r, accentGlows.glow.g, accentGlows.glow.b, 0.16 * accentGlows.glow.a) }
                    GradientStop { position: 0.5; color: Qt.rgba(accentGlows.glow.r, accentGlows.glow.g, accentGlows.glow.b, 0.05 * accentGlows.glow.a) }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            RadialGradient {
                objectName: "accentRadialGlow"
                anchors.fill: parent
                horizontalOffset: -width / 2
                verticalOffset: -height / 2
                horizontalRadius: 210
                verticalRadius: 210
                gradient: Gradient {
                    GradientStop { position: 4 / 210; color: Qt.rgba(accentGlows.glow.r, accentGlows.glow.g, accentGlows.glow.b, 0.36 * accentGlows.glow.a) }
                    GradientStop { position: 0.5; color: Qt.rgba(accentGlows.glow.r, accentGlows.glow.g, accentGlows.glow.b, 0.12 * accentGlows.glow.a) }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
        }
    }

    ItemPicture {
        id: picture
        objectName: "backdropPicture"
        anchors.fill: parent
        source: root.pictured ? drawing : null
        pictureSize: Qt.size(Math.ceil(width * Screen.devicePixelRatio), Math.ceil(height * Screen.devicePixelRatio))
        key: [width, height, root.radius, root.accentShown, root.accent].join(" ")
    }
    PictureBands {
        id: bands
        anchors.fill: parent
        picture: picture
        visible: root.pictured
    }
}
