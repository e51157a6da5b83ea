import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// Keeps the white glyph it wraps readable over any picture or window behind
// it, with no background of its own: two tight dark rims and a soft halo,
// each shadow cast by the glyph with the shadows before it. The shadows are
// shader effects; without them a faint dark disc behind the glyph stands in.
//
//   BareGlyphShadow { width: 26; height: 26; GlyphButton { anchors.fill: parent … } }
//
// With `casts` off the content is drawn as it is, for a glyph that only
// sometimes stands bare.
Item {
    id: root

    default property alias content: holder.data
    property bool casts: true

    Rectangle {
        objectName: "bareGlyphStandIn"
        visible: root.casts && !Rendering.shaderEffects
        anchors.centerIn: parent
        width: Math.min(root.width, root.height)
        height: width
        radius: width / 2
        color: Qt.rgba(0, 0, 0, 0.22)
    }

    Item {
        id: holder
        anchors.fill: parent
        layer.enabled: root.casts && Rendering.shaderEffects
        layer.effect: DropShadow {
            transparentBorder: true
            radius: 2.5
            samples: 7
            verticalOffset: 0.5
            color: Qt.rgba(0, 0, 0, 0.9)
            layer.enabled: true
            layer.effect: DropShadow {
                transparentBorder: true
                radius: 2.5
                samples: 7
                verticalOffset: 0.5
                color: Qt.rgba(0, 0, 0, 0.9)
                layer.enabled: true
                layer.effect: DropShadow {
                    transparentBorder: true
                    radius: 7
                    samples: 15
                    verticalOffset: 1
                    color: Qt.rgba(0, 0, 0, 0.55)
                }
            }
        }
    }
}
