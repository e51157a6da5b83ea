import QtQuick
import Larkspin

// Four bars that dance while music plays, only while the view and its
// window are on screen: LevelBarsMotion draws new levels at each tick and
// eases the bars to them in whole-point steps rather than as a per-frame
// animation (each frame is a turn of the window's render loop, and bars 10
// points tall show no more than that). While a scrolling title beside them
// steps on screen (`pacer`), the bars move with its steps instead, so that
// the two share their frames.
Item {
    id: root

    // The height of a full bar.
    property real maxHeight: 10
    readonly property alias levels: motion.levels
    // The heights drawn, in whole points, on their way to `levels`.
    property var heights: motion.heights
    readonly property int easeSteps: motion.easeSteps
    // The scrolling title's stepper (MarqueeLayerView's loopStepper), if any.
    property QtObject pacer: null

    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible

    readonly property real barWidth: 3
    readonly property real barSpacing: 3

    implicitWidth: 4 * (barWidth + barSpacing) - barSpacing
    implicitHeight: maxHeight

    LevelBarsMotion {
        id: motion
        objectName: "waveformMotion"
        maxHeight: root.maxHeight
        active: root.onScreen
        pacer: root.pacer
    }

    // The bars stand at fixed places in a box of the full height, each
    // centred on its own, rather than in a Row: a Row takes the tallest bar's
    // height and lays itself out in the next frame's polish, which moved it
    // then and so asked for a second frame a few milliseconds after each
    // step, drawing nothing new.
    Item {
        id: bars
        objectName: "waveformBars"
        width: root.implicitWidth
        height: root.maxHeight
        anchors.verticalCenter: parent.verticalCenter

        Repeater {
            // The bar count never changes.
            model: 4

            Rectangle {
                required property int index
                x: index * (root.barWidth + root.barSpacing)
                anchors.verticalCenter: parent.verticalCenter
                width: root.barWidth
                height: root.heights[index] ?? 0
                radius: root.barWidth / 2
                color: Qt.rgba(1, 1, 1, 0.65)
            }
        }
    }
}
