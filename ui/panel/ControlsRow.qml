import QtQuick
import Larkspin

// The compact layout's transport line: the transport buttons on the left and
// the source switcher at the right end.
Item {
    id: root

    required property QtObject model

    implicitWidth: buttons.implicitWidth + 11 + switcher.implicitWidth
    implicitHeight: Math.max(buttons.implicitHeight, switcher.implicitHeight)

    TransportButtons {
        id: buttons
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 11
        model: root.model
    }

    SourceSwitcherButton {
        id: switcher
        objectName: "sourceSwitcher"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        current: root.model.sources.current
        currentIcon: root.model.sources.playbackSourceIcon
        options: root.model.sources.pickerSourceOptions
        showsNudgeDot: root.model.sources.showsSpotifyNudgeDot
        onTapped: root.model.sources.togglePlaybackSource()
        onSelected: source => root.model.sources.selectPlaybackSource(source)
    }
}
