import QtQuick
import Larkspin

// The round source button: the current source's symbol (Spotify's logo
// where the app ships one), a green nudge dot when the owner asks for it.
// A click asks the owner to switch (`tapped`); holding opens the source
// tiles, in the fan window below the button or, where that cannot show,
// inline over the button, and sliding onto a tile and letting go chooses it
// (`selected`); letting go without sliding leaves them open for clicks. The
// behaviour is the SourceSwitcherMachine's; this view feeds it the pointer
// in screen coordinates and draws what it says.
Item {
    id: root

    // The owner's values: the selected source's stored text, its symbol,
    // the offered sources ({source, icon, isAvailable, name, tooltip}).
    property string current: "youtube"
    property string currentIcon: ""
    property var options: []
    property bool showsNudgeDot: false

    signal tapped()
    signal selected(string source)

    readonly property alias machine: machine
    readonly property bool showsMark: current === "spotify" && BrandMarks.spotifyMark.length > 0

    implicitWidth: 26
    implicitHeight: 26
    width: 26
    height: 26

    SourceSwitcherMachine {
        id: machine
        current: root.current
        options: root.options
        onTapped: root.tapped()
        onSelected: source => root.selected(source)
    }

    onVisibleChanged: if (!visible) machine.collapse()
    Component.onDestruction: machine.collapse()

    // The inline tiles, fanned up and to the left of the button, while the
    // fan window is not used.
    Item {
        id: inline
        objectName: "sourceSwitcherInlineTiles"
        anchors.centerIn: parent
        width: 0
        height: 0
        z: 10
        visible: !machine.usingChildWindow

        SoftDisc {
            x: -27.5 - width / 2
            y: -27.5 - height / 2
            diameter: 120
            blurRadius: 16
            shade: 0.42
            opacity: machine.open ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: 160; easing: Motion.easeInOut }
            }
        }

        Repeater {
            model: machine.inlineTiles
            delegate: Item {
                id: tile

                required property var modelData
                required property int index
                readonly property string source: modelData.source
                readonly property bool hovered: machine.hoveredSource === source
                readonly property bool otherHovered: machine.hoveredSource.length > 0 && !hovered
                readonly property bool moves: !Motion.reduceMotion
                readonly property bool placed: machine.open || !moves

                objectName: "sourceInlineTile_" + source
                width: 28
                height: 28
                x: (placed ? modelData.x : 0) - width / 2
                y: (placed ? modelData.y : 0) - height / 2
                opacity: machine.open ? 1 : 0
                scale: !moves || machine.open ? 1 : 0.2

                // Opening fans the tiles out 30 ms apart; closing is at once.
                readonly property int openDelay: machine.open && moves ? index * 30 : 0
                readonly property int openDuration: moves ? Motion.springDuration(0.3, 0.72) : 120
                readonly property var openEasing: moves ? Motion.spring(0.3, 0.72) : Motion.easeInOut
                Behavior on x { StaggeredAnimation { delay: tile.openDelay; duration: tile.openDuration; easing: tile.openEasing } }
                Behavior on y { StaggeredAnimation { delay: tile.openDelay; duration: tile.openDuration; easing: tile.openEasing } }
                Behavior on opacity { StaggeredAnimation { delay: tile.openDelay; duration: tile.openDuration; easing: tile.openEasing } }
                Behavior on scale { StaggeredAnimation { delay: tile.openDelay; duration: tile.openDuration; easing: tile.openEasing } }

                Item {
                    id: face
                    anchors.fill: parent
                    scale: tile.moves && tile.hovered ? 1.15 : 1
                    Behavior on scale {
                        NumberAnimation {
                            duration: tile.moves ? Motion.springDuration(0.22, 0.7) : 100
                            easing: tile.moves ? Motion.spring(0.22, 0.7) : Motion.easeInOut
                        }
                    }

                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: Qt.rgba(1, 1, 1, tile.hovered ? 0.28 : 0.14)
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
                        y: parent.height - height + 6
                        current: root.current === tile.source
                        available: tile.modelData.isAvailable
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    enabled: machine.stickyOpen
                    onClicked: machine.chooseInline(tile.source)
                }

                PanelHelpTip {
                    text: machine.open ? tile.modelData.tooltip : ""
                }
            }
        }
    }

    Rectangle {
        objectName: "sourceSwitcherFace"
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(1, 1, 1, machine.open ? 0.22 : 0.13)

        Image {
            visible: root.showsMark
            anchors.centerIn: parent
            width: 21
            height: 21
            source: root.showsMark ? BrandMarks.spotifyMark : ""
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            opacity: 0.9
        }

        Symbol {
            objectName: "sourceSwitcherSymbol"
            visible: !root.showsMark
            anchors.centerIn: parent
            name: root.currentIcon
            size: 11
            weight: "semibold"
            color: Qt.rgba(1, 1, 1, 0.8)
        }
    }

    Rectangle {
        objectName: "sourceSwitcherNudgeDot"
        visible: root.showsNudgeDot
        x: root.width - width + 1
        y: -1
        width: 5
        height: 5
        radius: 2.5
        color: Qt.rgba(0.12, 0.84, 0.38, 0.9)
    }

    MouseArea {
        id: pointer
        objectName: "sourceSwitcherPointer"
        anchors.fill: parent
        preventStealing: true
        // Only the circle takes the pointer.
        containmentMask: QtObject {
            function contains(point: point) : bool {
                const dx = point.x - root.width / 2
                const dy = point.y - root.height / 2
                return dx * dx + dy * dy <= root.width * root.width / 4
            }
        }

        function globalOf(mouse) {
            return pointer.mapToGlobal(mouse.x, mouse.y)
        }

        onPressed: mouse => {
            const topLeft = root.mapToGlobal(0, 0)
            machine.press(globalOf(mouse), Qt.rect(topLeft.x, topLeft.y, root.width, root.height), root.Window.window)
        }
        onPositionChanged: mouse => machine.move(globalOf(mouse))
        onReleased: mouse => machine.release(globalOf(mouse))
        onCanceled: machine.cancel()
    }

    PanelHelpTip {
        text: machine.open ? "" : "Click to switch source, hold for the picker"
    }
}
