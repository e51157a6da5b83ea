import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Larkspin

// The expanded pill's heart: the panel's heart seen through the shared
// bridge. It only shows the bridge's state and asks for its toggle
// (`toggled`); dimmed and inert while no favourite is possible. It bounces
// on every toggle, wherever it was made.
Item {
    id: root

    property QtObject heart
    property bool reduceMotion: Motion.reduceMotion
    property color tint: "white"
    readonly property bool hovered: hover.hovered
    readonly property bool favourite: heart ? heart.isFavorite : false
    readonly property bool canFavorite: heart ? heart.canFavorite : false
    readonly property string help: favourite ? "Remove from Favourites" : "Add to Favourites"
    // The click's squeeze, 1 at rest.
    property real squeeze: 1

    signal toggled()

    width: 18
    height: 18
    opacity: canFavorite ? 1 : 0.35

    Accessible.role: Accessible.Button
    Accessible.name: help
    ToolTip.text: help
    ToolTip.visible: hovered
    ToolTip.delay: 600

    Item {
        id: holder
        anchors.fill: parent
        scale: root.squeeze < 1 ? root.squeeze : (root.hovered && !root.reduceMotion ? 1.12 : 1)

        Behavior on scale {
            enabled: !root.reduceMotion && root.squeeze === 1
            NumberAnimation { duration: Motion.snapDuration; easing: Motion.snap }
        }

        layer.enabled: root.favourite && Rendering.shaderEffects
        layer.effect: Glow {
            radius: 1.2
            samples: 5
            color: Qt.rgba(1, 1, 1, 0.35)
            transparentBorder: true
        }

        Symbol {
            id: glyph
            objectName: "heartSymbol"
            anchors.centerIn: parent
            name: root.favourite ? "heart.fill" : "heart"
            size: 10.5
            weight: "semibold"
            color: root.favourite ? root.tint : Qt.rgba(1, 1, 1, root.hovered ? 0.95 : 0.8)
            Behavior on color {
                enabled: !root.reduceMotion
                ColorAnimation { duration: 180; easing: Motion.easeInOut }
            }
        }
    }

    Connections {
        target: root.heart
        function onTickChanged() {
            if (!root.reduceMotion)
                bounceAnimation.restart()
        }
    }

    SymbolBounce {
        id: bounceAnimation
        target: glyph
    }

    SequentialAnimation {
        id: squeezeAnimation
        NumberAnimation {
            target: root; property: "squeeze"; to: 0.8; duration: 120
            easing: Motion.spring(0.16, 0.55)
        }
        NumberAnimation {
            target: root; property: "squeeze"; to: 1
            duration: Motion.springDuration(0.3, 0.6)
            easing: Motion.spring(0.3, 0.6)
        }
    }

    HoverHandler { id: hover }

    // Takes the press for itself, so that the pill beneath does not open
    // the player as well.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: {
            if (!root.canFavorite)
                return
            if (!root.reduceMotion)
                squeezeAnimation.restart()
            root.toggled()
        }
    }
}
