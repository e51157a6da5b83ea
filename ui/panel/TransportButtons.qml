import QtQuick
import Larkspin

// Shuffle (when offered), previous, play/pause, next and repeat (when
// offered), in one row. Previous, play/pause and next are disabled while a
// YouTube track change loads or Spotify cannot be reached, and dimmed in the
// latter case; shuffle and repeat stay usable.
Row {
    id: root

    required property QtObject model

    spacing: 11

    Item {
        id: shuffle
        objectName: "shuffleButton"
        anchors.verticalCenter: parent.verticalCenter
        visible: root.model.showShuffle
        implicitWidth: 20
        implicitHeight: 20

        Accessible.role: Accessible.Button
        Accessible.name: "Shuffle"
        Accessible.description: root.model.shuffleOn ? "On" : "Off"

        PanelBouncingSymbol {
            anchors.centerIn: parent
            name: "shuffle"
            size: 11
            weight: "semibold"
            color: "white"
            opacity: root.model.shuffleOn ? 0.92 : 0.6
            bounceTrigger: root.model.transport.shuffleTick
        }

        MouseArea {
            anchors.fill: parent
            onClicked: root.model.transport.toggleShuffle()
        }
    }

    ControlButton {
        objectName: "previousButton"
        anchors.verticalCenter: parent.verticalCenter
        systemName: "backward.end.fill"
        emphasized: false
        bounceTrigger: root.model.transport.swipePrevTick
        enabled: !root.model.transportDisabled
        opacity: root.model.transportDimmed ? 0.35 : 1.0
        onClicked: root.model.transport.previous()
    }

    ControlButton {
        objectName: "playPauseButton"
        anchors.verticalCenter: parent.verticalCenter
        systemName: root.model.playIcon
        emphasized: true
        bounceTrigger: 0
        enabled: !root.model.transportDisabled
        opacity: root.model.transportDimmed ? 0.35 : 1.0
        onClicked: root.model.transport.performPlayPause()
    }

    ControlButton {
        objectName: "nextButton"
        anchors.verticalCenter: parent.verticalCenter
        systemName: "forward.end.fill"
        emphasized: false
        bounceTrigger: root.model.transport.swipeNextTick
        enabled: !root.model.transportDisabled
        opacity: root.model.transportDimmed ? 0.35 : 1.0
        onClicked: root.model.transport.next()
    }

    RepeatControlButton {
        objectName: "repeatButton"
        anchors.verticalCenter: parent.verticalCenter
        visible: root.model.showRepeat
        model: root.model
    }
}
