import QtQuick
import Larkspin

// A seek row under a layout's titles: the elapsed time, the bar and the
// remaining time, 8 apart, 2 points down. A row that is not live shows
// "--:--" and dims its bar, which still takes the pointer while an ad rests
// it. The texts come from SeekRowPolicy through the layout's model.
Item {
    id: root

    required property QtObject model
    property bool live: false
    property bool rests: false
    property string elapsedText: "--:--"
    property string remainingText: "--:--"
    property real barWidth: 40
    // The layout's prefix of its parts' names ("popover": "popoverSeekbar").
    property string namePrefix: ""

    implicitHeight: 2 + 20

    Row {
        y: 2
        spacing: 8

        SeekTime {
            objectName: root.namePrefix + "ElapsedText"
            width: 34
            text: root.elapsedText
        }
        PanelSeekbar {
            objectName: root.namePrefix + "Seekbar"
            anchors.verticalCenter: parent.verticalCenter
            width: root.barWidth
            height: 20
            hitHeight: 20
            resting: root.rests
            model: root.model
            opacity: root.live ? 1 : 0.35
            enabled: root.live || root.rests
        }
        SeekTime {
            objectName: root.namePrefix + "RemainingText"
            width: 38
            horizontalAlignment: Text.AlignRight
            text: root.remainingText
        }
    }

    component SeekTime: Text {
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: Math.round(10.5) // pixel sizes are whole
        font.weight: Typography.weight("medium")
        color: Qt.rgba(1, 1, 1, 0.72)
        maximumLineCount: 1
    }
}
