import QtQuick
import Larkspin

// A row of the About window that rises 8 points as it fades in, after its
// delay; under reduce motion it only fades, over 0.2 s.
Item {
    id: root

    property bool shown: false
    property bool reduce: false
    property int delay: 0
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    opacity: 0

    Item {
        id: holder
        width: root.width
        height: root.height
        transform: Translate { id: lift; y: root.reduce ? 0 : 8 }
    }

    onShownChanged: if (shown) entrance.start()

    SequentialAnimation {
        id: entrance
        PauseAnimation { duration: root.reduce ? 0 : root.delay }
        ParallelAnimation {
            NumberAnimation {
                target: root; property: "opacity"; to: 1
                duration: root.reduce ? 200 : Motion.springDuration(0.42, 0.82)
                easing: root.reduce ? Motion.easeOut : Motion.spring(0.42, 0.82)
            }
            NumberAnimation {
                target: lift; property: "y"; to: 0
                duration: root.reduce ? 200 : Motion.springDuration(0.42, 0.82)
                easing: root.reduce ? Motion.easeOut : Motion.spring(0.42, 0.82)
            }
        }
    }
}
