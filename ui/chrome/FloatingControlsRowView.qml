import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The floating controls row's content: previous, play or pause and next as
// bare white glyphs in the middle, the source button at the trailing end
// (its fan hangs from the row's window).
// It fades and slides in and out with the model's `visible`, and takes the
// pointer only while shown. Hovering it keeps it up; leaving it asks the
// controller to fade it after a second.
Item {
    id: root
    objectName: "floatingControlsRow"

    // A FloatingControlsModel.
    required property QtObject model
    // Its FloatingControlsWindowController (show(), scheduleHide(seconds)).
    required property QtObject controller

    readonly property bool shown: model.visible

    anchors.fill: parent

    Item {
        id: content
        objectName: "floatingControlsContent"
        width: root.width
        height: root.height
        opacity: root.shown ? 1 : 0
        y: root.shown || Motion.reduceMotion ? 0 : 6
        enabled: root.shown

        Behavior on opacity {
            NumberAnimation {
                duration: Motion.reduceMotion ? 120 : root.shown ? Motion.revealDuration : Motion.settleDuration
                easing: Motion.reduceMotion ? Motion.easeInOut : root.shown ? Motion.reveal : Motion.settle
            }
        }
        Behavior on y {
            NumberAnimation {
                duration: root.shown ? Motion.revealDuration : Motion.settleDuration
                easing: root.shown ? Motion.reveal : Motion.settle
            }
        }

        // Hover reaches disabled items too: this one listens only while shown.
        HoverHandler {
            enabled: root.shown
            onHoveredChanged: {
                if (hovered)
                    root.controller.show()
                else if (root.shown)
                    root.controller.scheduleHide(1)
            }
        }

        // At Christmas a small tree stands at the leading edge; it moves
        // only while the row shows and the season's plan animates.
        ChristmasTree {
            objectName: "floatingRowTree"
            anchors.verticalCenter: parent.verticalCenter
            x: 22
            width: 21
            height: 28
            visible: opacity > 0
            opacity: root.model.christmasTree ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: Motion.reduceMotion ? 120 : 220; easing: Motion.easeInOut }
            }
            running: root.model.christmasTree && root.model.seasonalRunning && root.shown
            layer.enabled: visible && Rendering.shaderEffects
            layer.effect: DropShadow {
                color: Qt.rgba(0, 0, 0, 0.35)
                radius: 4
                verticalOffset: 1
                samples: 9
            }
        }

        Row {
            anchors.centerIn: parent
            spacing: 10

            RowGlyph {
                objectName: "floatingPreviousButton"
                symbol: "backward.end.fill"
                hit: 26
                glyphSize: 11
                haloDiameter: 30
                help: "Previous"
                onClicked: root.model.previous()
            }
            RowGlyph {
                objectName: "floatingPlayPauseButton"
                symbol: root.model.isPlaying ? "pause.fill" : "play.fill"
                hit: 32
                glyphSize: 14
                haloDiameter: 36
                help: root.model.isPlaying ? "Pause" : "Play"
                onClicked: root.model.playPause()
            }
            RowGlyph {
                objectName: "floatingNextButton"
                symbol: "forward.end.fill"
                hit: 26
                glyphSize: 11
                haloDiameter: 30
                help: "Next"
                onClicked: root.model.next()
            }
        }

        // The source button, 18 from the trailing edge. A new source fades
        // its button in.
        SourceSwitcherButton {
            id: switcher
            objectName: "floatingSourceSwitcher"
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            current: root.model.current
            currentIcon: root.model.currentIcon
            options: root.model.sourceOptions
            showsNudgeDot: root.model.showsNudgeDot
            onTapped: root.model.tapSource()
            onSelected: source => root.model.selectSource(source)

            layer.enabled: Rendering.shaderEffects
            layer.effect: DropShadow {
                transparentBorder: true
                radius: 5
                samples: 11
                verticalOffset: 1
                color: Qt.rgba(0, 0, 0, 0.5)
            }

            onCurrentChanged: swap.restart()
            NumberAnimation {
                id: swap
                target: switcher
                property: "opacity"
                from: 0
                to: 1
                duration: 200
                easing: Motion.easeInOut
            }
        }
    }

    // A bare transport glyph: enabled exactly while the transport is.
    component RowGlyph: BareGlyphShadow {
        id: glyph

        property string symbol
        property real hit: 26
        property real glyphSize: 11
        property real haloDiameter: 30
        property string help
        readonly property bool usable: !root.model.transportDisabled
        readonly property real glyphAlpha: usable ? 0.98 : 0.4

        signal clicked()

        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: hit
        height: hit

        Accessible.role: Accessible.Button
        Accessible.name: help

        GlyphButton {
            anchors.fill: parent
            symbol: glyph.symbol
            size: glyph.glyphSize
            weight: "semibold"
            color: Qt.rgba(1, 1, 1, glyph.glyphAlpha)
            // The play triangle's ink sits left of its box.
            glyphOffset: glyph.symbol === "play.fill" ? 0.75 : 0
            haloDiameter: glyph.haloDiameter
            enabled: glyph.usable
            onClicked: glyph.clicked()

            PanelHelpTip { text: glyph.help }
        }
    }
}
