import QtQuick
import Larkspin

// The panel's scrub bar around MinimalSeekbar. `resting` shows it empty and
// inert. While a YouTube ad plays it dims, refuses drags and shows the
// "Ad playing" badge.
Item {
    id: root

    required property QtObject model
    // The height of the bar's frame and touch area.
    property real hitHeight: 8
    property bool resting: false

    readonly property bool blockedByAd: model.isSeekbarBlockedByYouTubeAd && !resting
    readonly property string help: blockedByAd ? "Ad playing. Seeking is unavailable until it finishes" : ""

    implicitHeight: hitHeight

    // The ad dim lives on this inner item, so a caller's own opacity stays its own.
    Item {
        id: body
        anchors.fill: parent
        opacity: root.blockedByAd ? 0.42 : 1.0

        Behavior on opacity {
            NumberAnimation { duration: 160; easing: Motion.easeInOut }
        }

        MinimalSeekbar {
            id: bar
            objectName: "minimalSeekbar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: root.hitHeight
            hitHeight: root.hitHeight
            enabled: root.model.isSeekbarInteractive && !root.resting
            ember: root.model.spooky
            season: root.model.seekbarSeason
            playing: root.model.isPlaying
            riderHeight: root.model.riderHeight
            onScrub: (fraction, ended) => root.model.transport.scrub(fraction, ended)
        }
    }

    // The progress the bar shows, stepped to the bar's whole points: a
    // position tick that moves the fill by less than a point asks for no
    // frame. A jump of more than two points (a seek, a new song) eases; the
    // steady creep of playback (a second of a short song can be several
    // points) steps without easing, which looks the same and draws one frame
    // instead of a frame per display refresh for the ease's length.
    readonly property real shownProgress: {
        const p = root.resting ? 0 : root.model.seekbarProgress
        return bar.width > 0 ? Math.round(p * bar.width) / bar.width : p
    }
    onShownProgressChanged: {
        progressEase.stop()
        creepPacing.release()
        if (!root.model.seekbarCreeping && Math.abs(shownProgress - bar.progress) * bar.width > 2) {
            progressEase.to = shownProgress
            progressEase.start()
        } else if (!(root.model.seekbarCreeping && creepPacing.hold())) {
            bar.progress = shownProgress
        }
    }
    Component.onCompleted: bar.progress = shownProgress

    // While a scrolling title beside the bar steps on screen (`pacer`, its
    // stepper, 15 steps a second), the creep waits for its next step and is
    // drawn in that step's frame rather than in one of its own.
    property QtObject pacer: null
    CreepPacing {
        id: creepPacing
        pacer: root.pacer
        onDue: bar.progress = root.shownProgress
    }

    NumberAnimation {
        id: progressEase
        target: bar
        property: "progress"
        duration: 120
        easing: Motion.easeOut
    }

    PanelHelpTip {
        text: root.help
    }

    Rectangle {
        id: badge
        objectName: "adPlayingBadge"
        x: 0
        y: (root.height - height) / 2 - 13
        width: badgeLabel.implicitWidth + 10
        height: badgeLabel.implicitHeight + 3
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.35)
        opacity: root.blockedByAd ? 1 : 0
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation { duration: 160; easing: Motion.easeInOut }
        }

        Text {
            id: badgeLabel
            anchors.centerIn: parent
            text: "Ad playing"
            font.family: Typography.rounded
            font.pixelSize: 9
            font.weight: Typography.weight("semibold")
            color: Qt.rgba(1, 1, 1, 0.62)
        }
    }
}
