import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The playback-position bar: a hair-thin capsule at rest that thickens and
// shows a knob under the pointer. Pressing or dragging anywhere over its
// taller, invisible hit area scrubs. It never seeks by itself: it reports
// fractions through scrub(fraction, ended) and its owner feeds progress back.
// The numbers come from the Seekbar singleton (SeekbarPolicy).
Item {
    id: root

    property real progress: 0
    property real hitHeight: 8
    property bool ember: false
    property string season: ""           // "", "christmas" or "newYear"
    property bool playing: false
    property real riderHeight: 14

    // Every drag move reports ended false; the release, a click's release and
    // an accessibility step report ended true. Never while disabled.
    signal scrub(real fraction, bool ended)

    // View-local state.
    property bool hovering: false
    property bool scrubbing: false
    property int atEdge: -1              // -1 none, 0 start, 1 end

    readonly property real p: Seekbar.progress(progress)
    readonly property real barWidth: Seekbar.width(width)
    readonly property bool active: Seekbar.active(enabled, hovering, scrubbing)
    readonly property real track: Seekbar.track(active)
    readonly property real knob: Seekbar.knob(enabled, hovering, scrubbing)
    readonly property string accessibilityValue: Seekbar.accessibilityValue(p)

    implicitHeight: hitHeight

    // The shown values ease together whenever active or scrubbing changes:
    // the snap spring, which Motion turns into a short ease-in-out under
    // reduce motion (0.1 s here).
    readonly property int easeMs: Motion.reduceMotion ? 100 : Motion.snapDuration
    property real shownTrack: track
    property real shownKnob: knob
    property real trackOpacity: active ? 0.26 : 0.20
    property real fillOpacity: active ? 0.92 : 0.78
    property real knobShadowAlpha: active ? 0.35 : 0
    property real sparkOpacity: knob === 0 ? 1 : 0
    Behavior on shownTrack { NumberAnimation { duration: root.easeMs; easing: Motion.snap } }
    Behavior on shownKnob { NumberAnimation { duration: root.easeMs; easing: Motion.snap } }
    Behavior on trackOpacity { NumberAnimation { duration: root.easeMs; easing: Motion.snap } }
    Behavior on fillOpacity { NumberAnimation { duration: root.easeMs; easing: Motion.snap } }
    Behavior on knobShadowAlpha { NumberAnimation { duration: root.easeMs; easing: Motion.snap } }
    Behavior on sparkOpacity { NumberAnimation { duration: root.easeMs; easing: Motion.snap } }

    Accessible.role: Accessible.Slider
    Accessible.name: "Playback position"
    Accessible.description: accessibilityValue
    Accessible.onIncreaseAction: {
        const f = Seekbar.increment(root.p, root.enabled)
        if (f >= 0)
            root.scrub(f, true)
    }
    Accessible.onDecreaseAction: {
        const f = Seekbar.decrement(root.p, root.enabled)
        if (f >= 0)
            root.scrub(f, true)
    }

    function scrubMoved(x) {
        if (!root.enabled)
            return
        root.scrubbing = true
        const f = Seekbar.fraction(x, root.width)
        // Arriving at an end is where an alignment haptic would play; this
        // system has none, so only the edge is kept.
        root.atEdge = Seekbar.noteEdge(root.atEdge, f)
        root.scrub(f, false)
    }

    function scrubEnded(x, report) {
        // A drag that ends after the bar was disabled reports nothing, but
        // still lets go of the knob rather than leave it grown.
        root.scrubbing = false
        root.atEdge = -1
        if (report && root.enabled)
            root.scrub(Seekbar.fraction(x, root.width), true)
    }

    HoverTracking {
        onHoverChanged: inside => root.hovering = inside
    }

    // Minimum distance 0: a press is already a scrub.
    MouseArea {
        id: scrubArea
        objectName: "scrubArea"
        anchors.fill: parent
        preventStealing: true
        property real lastX: 0
        onPressed: mouse => { lastX = mouse.x; root.scrubMoved(mouse.x) }
        onPositionChanged: mouse => { lastX = mouse.x; root.scrubMoved(mouse.x) }
        onReleased: mouse => root.scrubEnded(mouse.x, true)
        onCanceled: root.scrubEnded(lastX, root.scrubbing)
    }

    Rectangle {
        id: trackShape
        objectName: "track"
        anchors.verticalCenter: parent.verticalCenter
        width: root.width
        height: root.shownTrack
        radius: height / 2
        color: "white"
        opacity: root.trackOpacity
    }

    // "ember", "seasonal" (the New Year fill of the seasonal layer) or "plain".
    readonly property string fillKind: ember ? "ember" : (season === "newYear" ? "seasonal" : "plain")

    Rectangle {
        id: plainFill
        objectName: "plainFill"
        anchors.verticalCenter: parent.verticalCenter
        visible: root.fillKind === "plain" || (root.fillKind === "seasonal" && !seasonalSeekLayer.drawsFill)
        width: Seekbar.fillWidth(root.width, root.p, root.shownTrack)
        height: root.shownTrack
        radius: height / 2
        color: "white"
        opacity: root.fillOpacity
    }

    Item {
        id: emberGroup
        objectName: "emberFill"
        anchors.verticalCenter: parent.verticalCenter
        width: root.width
        height: root.shownTrack
        visible: root.fillKind === "ember"

        // The glow is a shader effect: without one the capsule shows alone.
        Loader {
            anchors.fill: emberCapsule
            active: emberGroup.visible && Rendering.shaderEffects
            sourceComponent: Item {
                DropShadow {
                    anchors.fill: parent
                    source: emberCapsule
                    transparentBorder: true
                    radius: 9
                    samples: 19
                    verticalOffset: 1
                    color: Qt.rgba(1.0, 0.40, 0.10, 0.45)
                }
                DropShadow {
                    anchors.fill: parent
                    source: emberCapsule
                    transparentBorder: true
                    radius: 4
                    samples: 9
                    color: Qt.rgba(1.0, 0.55, 0.15, 0.75)
                }
            }
        }
        Rectangle {
            id: emberCapsule
            width: Seekbar.fillWidth(root.width, root.p, root.shownTrack)
            height: root.shownTrack
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Qt.rgba(0.95, 0.38, 0.08, 1) }
                GradientStop { position: 0.5; color: Qt.rgba(1.0, 0.62, 0.18, 1) }
                GradientStop { position: 1.0; color: Qt.rgba(1.0, 0.82, 0.42, 1) }
            }
        }

        Rectangle {
            id: spark
            objectName: "emberSpark"
            x: Seekbar.sparkX(root.width, root.p)
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            height: 4
            radius: 2
            color: Qt.rgba(1.0, 0.9, 0.6, 1)
            opacity: root.sparkOpacity
            layer.enabled: opacity > 0 && Rendering.shaderEffects
            layer.effect: DropShadow {
                transparentBorder: true
                radius: 3
                samples: 7
                color: Qt.rgba(1.0, 0.7, 0.2, 0.9)
            }
        }
    }

    // The seasonal seek layer: the New Year gold fill (in place of the plain
    // fill, unless the ember fill shows) and the Christmas rider (over
    // whichever fill shows).
    Item {
        id: seasonalSeekLayer
        objectName: "seasonalSeekLayer"
        readonly property bool drawsFill: season === "newYear"
        readonly property string season: root.season === "christmas" ? "christmas"
                                        : (root.season === "newYear" && !root.ember ? "newYear" : "")
        readonly property real trackWidth: root.barWidth
        readonly property real progress: root.p
        readonly property real thickness: root.shownTrack
        readonly property bool knobShowing: root.knob > 0
        readonly property bool playing: root.playing
        readonly property bool reduceMotion: Motion.reduceMotion
        readonly property real riderHeight: root.riderHeight
        anchors.verticalCenter: parent.verticalCenter
        width: root.width
        height: root.shownTrack
        visible: season !== ""

        GoldSeekFill {
            objectName: "goldSeekFill"
            visible: seasonalSeekLayer.season === "newYear"
            x: -bleed
            y: (parent.height - height) / 2
            width: seasonalSeekLayer.trackWidth + 2 * bleed
            height: 17
            fillWidth: seasonalSeekLayer.trackWidth * seasonalSeekLayer.progress
            thickness: seasonalSeekLayer.thickness
            knobShowing: seasonalSeekLayer.knobShowing
            running: visible && !seasonalSeekLayer.reduceMotion
        }

        SeekReindeer {
            objectName: "seekReindeer"
            readonly property real riderX: SeasonalSeek.riderX(seasonalSeekLayer.trackWidth,
                                                               seasonalSeekLayer.progress, riderHeight)
            visible: seasonalSeekLayer.season === "christmas"
            x: riderX - figureX
            y: parent.height / 2 + SeasonalSeek.riderTop(seasonalSeekLayer.thickness, riderHeight) - figureY
            width: implicitWidth
            height: implicitHeight
            riderHeight: seasonalSeekLayer.riderHeight
            showsTrail: SeasonalSeek.showsTrail(riderX, riderHeight)
            running: visible && seasonalSeekLayer.playing && !seasonalSeekLayer.reduceMotion
        }
    }

    Rectangle {
        id: knobShape
        objectName: "knob"
        anchors.verticalCenter: parent.verticalCenter
        x: Seekbar.knobX(root.width, root.p, root.shownKnob)
        width: root.shownKnob
        height: root.shownKnob
        radius: width / 2
        visible: root.shownKnob > 0
        color: "white"
        layer.enabled: root.knobShadowAlpha > 0 && Rendering.shaderEffects
        layer.effect: DropShadow {
            transparentBorder: true
            radius: 2
            samples: 5
            verticalOffset: 1
            color: Qt.rgba(0, 0, 0, root.knobShadowAlpha)
        }
    }
}
