import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// A row of the three-line lyric preview held still at its depth by distance
// (LyricDepth), snapped to whole device pixels; it does not animate.
Item {
    id: rest

    property int distance: 0
    property bool reduceMotion: Motion.reduceMotion
    property real displayScale: Screen.devicePixelRatio

    default property alias content: holder.data

    implicitHeight: holder.childrenRect.height

    readonly property var depth: LyricDepth.depth(distance, true, reduceMotion)

    Item {
        id: holder
        objectName: "depthAtRestContent"
        width: rest.width
        height: rest.height
        opacity: rest.depth.opacity

        layer.enabled: rest.depth.blur > 0 && Rendering.shaderEffects
        layer.effect: FastBlur {
            radius: rest.depth.blur
        }

        transform: Matrix4x4 {
            matrix: LyricDepth.matrix(holder.width, holder.height, rest.depth.scale, rest.depth.tilt,
                                      rest.depth.lift, rest.depth.scale, rest.depth.tilt, rest.depth.lift,
                                      rest.displayScale)
        }
    }
}
