import QtQuick
import Larkspin

// The one-line status under the title: a syncing row while a command or a
// track change settles, dancing bars while playing, or a short paused or idle
// line. Which one shows is the model's `statusCase`.
Item {
    id: root

    required property QtObject model

    readonly property string statusCase: model.statusCase
    // A scrolling title's stepper beside the line, if any: the dancing bars
    // move with its steps.
    property QtObject pacer: null

    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Loader {
        id: loader
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: {
            switch (root.statusCase) {
            case "syncing": return syncingRow
            case "waveform": return waveform
            case "paused": return pausedLine
            case "idle": return idleLine
            default: return null
            }
        }
    }

    Component {
        id: syncingRow

        Row {
            objectName: "statusSyncingRow"
            spacing: 5

            TinyPulseSpinner {
                anchors.verticalCenter: parent.verticalCenter
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Loading…"
                font.family: Typography.rounded
                font.pixelSize: 10
                font.weight: Typography.weight("semibold")
                color: Qt.rgba(1, 1, 1, 0.62)
                maximumLineCount: 1
            }
        }
    }

    Component {
        id: waveform

        WaveformView {
            objectName: "statusWaveform"
            maxHeight: 10
            pacer: root.pacer
        }
    }

    Component {
        id: pausedLine

        Text {
            objectName: "statusPausedText"
            text: root.model.statusLineText
            font.family: Typography.rounded
            font.pixelSize: 10
            font.weight: Typography.weight("semibold")
            color: Qt.rgba(1, 1, 1, 0.6)
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }

    Component {
        id: idleLine

        Text {
            objectName: "statusIdleText"
            text: root.model.statusLineText
            font.family: Typography.rounded
            font.pixelSize: 10
            font.weight: Typography.weight("bold")
            color: Qt.rgba(1, 1, 1, 0.65)
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
