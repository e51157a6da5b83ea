import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The volume read-out of the two-finger slide: a level meter with a speaker
// glyph, in the form its host picks ("cover" over artwork, "lane" anchored at
// its trailing side, "leadingLane" at its leading side, or "band"). Fades in
// when a level arrives, follows it, pops at either end and fades out when the
// level goes back to none (null); hidden, it keeps its layout space. Draws
// what VolumeHud decides; takes no input.
Item {
    id: root

    // The volume 0 … 1, or null for none.
    property var level: null
    property string style: "lane"
    // The cover form's corners.
    property real cornerRadius: 14

    readonly property bool shown: VolumeHud.visible(level)
    readonly property bool atEdge: VolumeHud.atEdge(level)
    readonly property string glyphName: VolumeHud.glyph(level)
    readonly property bool lane: style === "lane" || style === "leadingLane"
    readonly property int snapMs: Motion.reduceMotion ? 140 : Motion.snapDuration
    readonly property var snapCurve: Motion.reduceMotion ? Motion.easeInOut : Motion.snap

    // The meter trails the finger by no more than 0.05 s.
    property real fill: VolumeHud.fill(level)
    Behavior on fill { NumberAnimation { duration: 50 } }

    implicitWidth: lane ? 28 : style === "band" ? bandRow.implicitWidth + 16 : 0
    implicitHeight: lane ? 118 : style === "band" ? 11 : 0

    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: root.snapMs; easing: root.snapCurve } }
    Accessible.ignored: true

    // The lanes: a capsule meter on a dark capsule, sliding in from its edge.
    Item {
        id: laneBody
        objectName: "volumeLane"
        visible: root.lane
        width: 28
        height: 118
        x: (root.style === "lane" ? root.width - width : 0) + VolumeHud.offset(root.style, root.level, Motion.reduceMotion)
        anchors.verticalCenter: parent.verticalCenter
        transformOrigin: root.style === "lane" ? Item.Right : Item.Left
        scale: VolumeHud.scale(root.style, root.level, Motion.reduceMotion)
        Behavior on x { NumberAnimation { duration: root.snapMs; easing: root.snapCurve } }
        Behavior on scale { NumberAnimation { duration: root.snapMs; easing: root.snapCurve } }

        layer.enabled: root.lane && root.shown && Rendering.shaderEffects
        layer.effect: DropShadow {
            transparentBorder: true
            radius: 6
            samples: 13
            verticalOffset: 2
            color: Qt.rgba(0, 0, 0, 0.25)
        }

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.5)
            border.color: Qt.rgba(1, 1, 1, 0.14)
            border.width: 0.5
        }

        Column {
            anchors.centerIn: parent
            spacing: 8

            Meter {
                anchors.horizontalCenter: parent.horizontalCenter
                trackWidth: 5
                trackHeight: 78
            }
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 14
                height: 12
                Symbol { anchors.centerIn: parent; name: root.glyphName; size: 10; weight: "semibold" }
            }
        }
    }

    // The cover: a dimmed square over the artwork with the meter in its middle.
    Item {
        id: coverBody
        objectName: "volumeCover"
        visible: root.style === "cover"
        anchors.fill: parent
        readonly property var metrics: VolumeHud.cover(root.width, root.height)

        Rectangle {
            anchors.fill: parent
            radius: root.cornerRadius
            color: Qt.rgba(0, 0, 0, 0.42)
        }

        Column {
            anchors.centerIn: parent
            spacing: coverBody.metrics.spacing
            scale: VolumeHud.scale("cover", root.level, Motion.reduceMotion)
            Behavior on scale { NumberAnimation { duration: root.snapMs; easing: root.snapCurve } }

            Meter {
                anchors.horizontalCenter: parent.horizontalCenter
                trackWidth: coverBody.metrics.trackWidth
                trackHeight: coverBody.metrics.trackHeight
            }
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: coverBody.metrics.glyphSize
                height: 12
                Symbol {
                    anchors.centerIn: parent
                    name: root.glyphName
                    size: coverBody.metrics.glyphSize
                    weight: "semibold"
                }
            }
        }
    }

    // The band: a glyph and a short bar on a dark capsule.
    Item {
        objectName: "volumeBand"
        visible: root.style === "band"
        anchors.centerIn: parent
        width: bandRow.implicitWidth + 16
        height: bandRow.implicitHeight + 8
        scale: VolumeHud.scale("band", root.level, Motion.reduceMotion)
        Behavior on scale { NumberAnimation { duration: root.snapMs; easing: root.snapCurve } }

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.72)
            border.color: Qt.rgba(1, 1, 1, 0.14)
            border.width: 0.5
        }

        Row {
            id: bandRow
            anchors.centerIn: parent
            spacing: 6

            Item {
                width: 13
                height: 11
                anchors.verticalCenter: parent.verticalCenter
                Symbol { anchors.centerIn: parent; name: root.glyphName; size: 9; weight: "semibold" }
            }
            Item {
                width: 44
                height: 3
                anchors.verticalCenter: parent.verticalCenter
                Rectangle { anchors.fill: parent; radius: 1.5; color: Qt.rgba(1, 1, 1, 0.22) }
                Rectangle {
                    width: 44 * root.fill
                    height: 3
                    radius: 1.5
                    color: Qt.rgba(1, 1, 1, 0.95)
                }
            }
        }
    }

    // The vertical meter: a groove and a bottom-aligned fill never shorter
    // than the track is wide, a little wider at either end.
    component Meter: Item {
        id: meter
        property real trackWidth: 5
        property real trackHeight: 78

        width: VolumeHud.trackFrameWidth(trackWidth, root.atEdge, Motion.reduceMotion)
        height: trackHeight
        Behavior on width { NumberAnimation { duration: root.snapMs; easing: root.snapCurve } }

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Qt.rgba(1, 1, 1, 0.24)
        }
        Rectangle {
            objectName: "volumeFill"
            anchors.bottom: parent.bottom
            width: parent.width
            height: VolumeHud.fillHeight(meter.trackWidth, meter.trackHeight, root.fill)
            radius: width / 2
            color: Qt.rgba(1, 1, 1, 0.96)
        }
    }
}
