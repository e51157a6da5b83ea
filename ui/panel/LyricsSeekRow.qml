import QtQuick
import Larkspin

// The lyrics pane's seek row: elapsed time, the thin scrub bar, total time.
// The scrub bar only reports; the pane's model seeks and holds the target.
Row {
    id: root

    required property QtObject pane

    height: 14
    spacing: 7

    component TimeText: Text {
        width: 31
        height: root.height
        verticalAlignment: Text.AlignVCenter
        color: Qt.rgba(1, 1, 1, 0.58)
        font.family: Typography.rounded
        font.pixelSize: 9
        font.weight: Typography.weight("semibold")
    }

    TimeText {
        objectName: "lyricsElapsed"
        horizontalAlignment: Text.AlignRight
        text: root.pane.elapsedText
    }

    MinimalSeekbar {
        objectName: "lyricsSeekbar"
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - 2 * 31 - 2 * root.spacing
        height: 8
        progress: root.pane.seekProgress
        enabled: root.pane.seekEnabled
        hitHeight: 8
        ember: false
        season: ""
        playing: false
        riderHeight: 16
        opacity: root.pane.adPlaying ? 0.42 : 1.0
        onScrub: (fraction, ended) => root.pane.scrub(fraction, ended)
    }

    TimeText {
        objectName: "lyricsTotal"
        horizontalAlignment: Text.AlignLeft
        text: root.pane.totalText
    }
}
