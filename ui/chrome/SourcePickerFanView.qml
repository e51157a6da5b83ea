import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The source fan's window: a shaded halo and a round tile per source at the
// centres the model laid out, the current source's tile with a dot, an
// unavailable one with a ring. Every showing (a new generation) replays the
// entrance: the tiles drop 12 pt into place while growing from 0.55 and
// fading in, 35 ms apart, and the halos fade in; under reduce motion they
// only fade. The tiles take the pointer only while the model enables clicks
// (the button's sticky mode): hover highlights, a click grows the tile
// until the model reports the choice.
Item {
    id: root

    required property QtObject model

    property bool appeared: false

    anchors.fill: parent

    function replayEntrance() {
        appeared = false
        if (model.tiles.length > 0)
            Qt.callLater(root.enter)
    }
    function enter() {
        appeared = model.tiles.length > 0
    }

    Connections {
        target: root.model
        function onGenerationChanged() { root.replayEntrance() }
        function onTilesChanged() {
            if (root.model.tiles.length === 0)
                root.appeared = false
        }
    }
    Component.onCompleted: replayEntrance()

    Repeater {
        model: root.model.tiles
        delegate: SoftDisc {
            required property var modelData
            x: modelData.x - width / 2
            y: modelData.y - height / 2
            diameter: 52
            blurRadius: 10
            shade: 0.35
            opacity: root.appeared ? 1 : 0
            Behavior on opacity {
                NumberAnimation {
                    duration: Motion.reduceMotion ? 120 : Motion.springDuration(0.3, 0.72)
                    easing: Motion.reduceMotion ? Motion.easeInOut : Motion.spring(0.3, 0.72)
                }
            }
        }
    }

    Repeater {
        model: root.model.tiles
        delegate: Item {
            id: tile

            required property var modelData
            required property int index
            readonly property string source: modelData.source
            readonly property bool hovered: root.model.hoveredSource === source
            readonly property bool otherHovered: root.model.hoveredSource.length > 0 && !hovered
            readonly property bool selecting: root.model.selecting === source
            readonly property bool moves: !Motion.reduceMotion

            objectName: "sourceFanTile_" + source
            x: modelData.x - width / 2
            y: modelData.y - height / 2 + (root.appeared || !moves ? 0 : -12)
            width: 30
            height: 30
            opacity: root.appeared ? 1 : 0
            scale: root.appeared || !moves ? 1 : 0.55

            // The entrance, one tile after another; leaving is at once.
            readonly property int entranceDelay: root.appeared && moves ? index * 35 : 0
            readonly property int entranceDuration: moves ? Motion.revealDuration : 120
            readonly property var entranceEasing: moves ? Motion.reveal : Motion.easeInOut
            Behavior on y { StaggeredAnimation { delay: tile.entranceDelay; duration: tile.entranceDuration; easing: tile.entranceEasing } }
            Behavior on opacity { StaggeredAnimation { delay: tile.entranceDelay; duration: tile.entranceDuration; easing: tile.entranceEasing } }
            Behavior on scale { StaggeredAnimation { delay: tile.entranceDelay; duration: tile.entranceDuration; easing: tile.entranceEasing } }

            Item {
                id: face
                anchors.fill: parent
                scale: !tile.moves ? 1 : tile.selecting ? 1.28 : tile.hovered ? 1.15 : 1
                Behavior on scale {
                    NumberAnimation { duration: Motion.snapDuration; easing: Motion.snap }
                }

                Rectangle {
                    id: disc
                    anchors.fill: parent
                    radius: width / 2
                    color: Qt.rgba(0.16, 0.16, 0.16, 0.92)
                    border.color: Qt.rgba(1, 1, 1, 0.16)
                    border.width: 0.5
                }

                Loader {
                    anchors.fill: disc
                    z: -1
                    active: Rendering.shaderEffects
                    sourceComponent: DropShadow {
                        source: disc
                        radius: 4
                        verticalOffset: 1
                        transparentBorder: true
                        color: Qt.rgba(0, 0, 0, 0.35)
                    }
                }

                Item {
                    anchors.fill: parent
                    opacity: tile.modelData.isAvailable ? 1 : 0.5
                    SourceTileIcon {
                        anchors.centerIn: parent
                        option: tile.modelData
                        hovered: tile.hovered
                        dimmedByOtherHover: tile.otherHovered
                    }
                }

                SourceTileMark {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: parent.height - height + 7
                    current: root.model.current === tile.source
                    available: tile.modelData.isAvailable
                }
            }

            MouseArea {
                anchors.fill: parent
                enabled: root.model.clicksEnabled
                hoverEnabled: true
                onEntered: root.model.hoverTile(tile.source, true)
                onExited: root.model.hoverTile(tile.source, false)
                onClicked: root.model.clickTile(tile.source)
            }

            PanelHelpTip {
                text: root.model.clicksEnabled ? tile.modelData.tooltip : ""
            }
        }
    }
}
