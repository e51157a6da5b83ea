import QtQuick
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Larkspin

// One line of text that, when it is wider than the line, scrolls on and on
// like a marquee. Two copies of the text sit one behind the other in one
// moving item, so the loop has no seam; the only thing that ever moves is
// that item's x, driven by one Qt Quick animation. The rules (what a change
// of configuration does, where the copies sit, the fade, the timing) live in
// MarqueeController; this file only draws and runs the animation it asks for.
// Text layout happens when the text or font changes, never per frame.
Item {
    id: root

    property string text: ""
    property font font: Marquee.font(13, "regular", "default")
    property color color: "white"
    property real speed: 30
    property real spacing: 26
    property bool gapFollowsWidth: true
    property real startDelay: 0.55
    property bool animated: true
    property real edgeFade: 0
    property real staticTrailingFadeFraction: 0
    property bool bounces: false
    property real endHold: 1.2
    // The plain colour the line sits on, if it has one: without shader
    // effects the fade is then painted over the text in that colour.
    property color fadeColor: "transparent"

    readonly property real lineHeight: controller.lineHeight
    readonly property real textWidth: controller.textWidth
    readonly property bool scrolling: controller.scrolling
    // Where the moving text stands: it changes at each step.
    readonly property alias offset: scrollLayer.x
    // What steps a looping line (its `stepped` signal follows each step).
    readonly property alias loopStepper: loopAnimation

    implicitHeight: controller.lineHeight
    clip: true

    MarqueeController {
        id: controller
        text: root.text
        font: root.font
        color: root.color
        speed: root.speed
        spacing: root.spacing
        gapFollowsWidth: root.gapFollowsWidth
        startDelay: root.startDelay
        animated: root.animated
        edgeFade: root.edgeFade
        staticTrailingFadeFraction: root.staticTrailingFadeFraction
        bounces: root.bounces
        endHold: root.endHold
        width: root.width
        height: root.height
        reduceMotion: Motion.reduceMotion
        // Nothing moves where nobody can see it; showing the line again
        // restarts the scroll from the beginning.
        windowVisible: root.visible && root.Window.window !== null
                       && root.Window.visibility !== Window.Hidden
                       && root.Window.visibility !== Window.Minimized
        onRestarted: root.restartMotion()
    }

    // The animation's numbers are set here rather than bound, so that a
    // change of timing waits for the next restart as the controller intends.
    function restartMotion() {
        loopAnimation.stop()
        bounceAnimation.stop()
        scrollLayer.x = 0
        if (controller.motion === MarqueeController.Loop) {
            loopAnimation.start(controller.delayMs, controller.distance, controller.cycleMs)
        } else if (controller.motion === MarqueeController.Bounce) {
            bounceHold.duration = controller.holdMs
            bounceOut.to = -controller.distance
            bounceOut.duration = controller.travelMs
            bounceEndHold.duration = controller.endHoldMs
            bounceBack.duration = controller.travelMs
            bounceAnimation.start()
        }
    }

    Item {
        id: content
        anchors.fill: parent
        // The mask costs an offscreen pass, so only while a fade shows; it
        // is a shader effect, so without one the line ends at its clip.
        layer.enabled: controller.fadeKind !== MarqueeController.NoFade && Rendering.shaderEffects
        layer.effect: OpacityMask {
            maskSource: fadeMask
        }

        Item {
            id: scrollLayer
            objectName: "scrollLayer"
            y: controller.textY
            width: controller.scrollWidth
            height: controller.lineHeight

            Text {
                id: leadingCopy
                objectName: "leadingCopy"
                width: controller.copyWidth
                height: controller.lineHeight
                text: root.text
                font: root.font
                color: root.color
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
                maximumLineCount: 1
            }

            Text {
                id: trailingCopy
                objectName: "trailingCopy"
                x: controller.trailingX
                width: controller.copyWidth
                height: controller.lineHeight
                visible: controller.trailingVisible
                text: root.text
                font: root.font
                color: root.color
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
                maximumLineCount: 1
            }
        }
    }

    // Only its alpha matters: clear at a faded edge, opaque elsewhere.
    Rectangle {
        id: fadeMask
        anchors.fill: parent
        visible: false
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: controller.fadeLocations[0]; color: Qt.rgba(0, 0, 0, controller.fadeAlphas[0]) }
            GradientStop { position: controller.fadeLocations[1]; color: Qt.rgba(0, 0, 0, controller.fadeAlphas[1]) }
            GradientStop { position: controller.fadeLocations[2]; color: Qt.rgba(0, 0, 0, controller.fadeAlphas[2]) }
            GradientStop { position: controller.fadeLocations[3]; color: Qt.rgba(0, 0, 0, controller.fadeAlphas[3]) }
        }
    }

    // The fade without shader effects: the mask's gradient turned over, in
    // the colour behind the line.
    Rectangle {
        objectName: "fadeOverlay"
        anchors.fill: parent
        visible: !Rendering.shaderEffects && root.fadeColor.a > 0
                 && controller.fadeKind !== MarqueeController.NoFade
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: controller.fadeLocations[0]; color: root.overlayColor(controller.fadeAlphas[0]) }
            GradientStop { position: controller.fadeLocations[1]; color: root.overlayColor(controller.fadeAlphas[1]) }
            GradientStop { position: controller.fadeLocations[2]; color: root.overlayColor(controller.fadeAlphas[2]) }
            GradientStop { position: controller.fadeLocations[3]; color: root.overlayColor(controller.fadeAlphas[3]) }
        }
    }

    function overlayColor(textAlpha) {
        return Qt.rgba(fadeColor.r, fadeColor.g, fadeColor.b, 1 - textAlpha)
    }

    // Loop: rest at 0 for the start delay (once per restart), then move by
    // one text width plus gap, linearly, and again, forever, with no pause:
    // at the end the trailing copy stands where the leading one started, so
    // the jump back is unseen.
    // The text moves in steps of `loopStep` points (MarqueeLoopStepper), not
    // with a per-frame animation: each frame redraws the whole window (with a
    // software renderer on many desktops), so the line asks for a frame only
    // when its text moved. While the engine's seasonal decorations run, the
    // line takes its steps on their frames instead (MarqueePacer, 15 a
    // second, as many as its own steps), so that the two share frames.
    property real loopStep: 2
    MarqueeLoopStepper {
        id: loopAnimation
        objectName: "loopAnimation"
        target: scrollLayer
        step: root.loopStep
        pacer: MarqueePacer
    }

    // Bounce: hold, ease to the far end, hold, ease back; forever.
    SequentialAnimation {
        id: bounceAnimation
        objectName: "bounceAnimation"
        loops: Animation.Infinite
        PauseAnimation { id: bounceHold }
        NumberAnimation {
            id: bounceOut
            target: scrollLayer
            property: "x"
            from: 0
            easing: Motion.easeInOut
        }
        PauseAnimation { id: bounceEndHold }
        NumberAnimation {
            id: bounceBack
            target: scrollLayer
            property: "x"
            to: 0
            easing: Motion.easeInOut
        }
    }
}
