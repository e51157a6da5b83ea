import QtQuick
import Larkspin

// The picture at the top of the first-run card: a mock menu bar with the
// notch and the highlighted status item, and under it the player floating
// or hanging from the item, or a dashed outline where it would be. The
// layout comes from the flow's stage (OnboardingSurfacePolicy); a picture only.
Item {
    id: root

    required property var flow
    readonly property var palette: SetupTokens.palette
    readonly property var layout: flow.stage.layout(width, height)
    readonly property int fade: Motion.reduceMotion ? 140 : 200
    Accessible.ignored: true

    // 1. The floating player and its outline.
    Item {
        objectName: "stageFloating"
        x: root.layout.floating.x
        y: root.layout.floating.y
        width: root.layout.floating.width
        height: root.layout.floating.height
        opacity: root.layout.floatingShown ? 1 : 0
        scale: root.layout.floatingScaleEffect
        Behavior on opacity { NumberAnimation { duration: root.fade } }
        OnboardingMockPlayer {
            scale: root.layout.floatingScale
            transformOrigin: Item.TopLeft
            attached: false
            flow: root.flow
            playGlyph: root.layout.playGlyph
        }
    }
    OnboardingDashedOutline {
        objectName: "stageFloatingOutline"
        x: root.layout.floating.x
        y: root.layout.floating.y
        width: root.layout.floating.width
        height: root.layout.floating.height
        radius: 26 * root.layout.floatingScale
        color: root.palette.inkQuiet
        opacity: root.layout.floatingOutlineShown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: root.fade } }
    }

    // 3-5. The arrow, the attached player and its outline.
    Canvas {
        x: root.layout.arrow.x
        y: root.layout.arrow.y
        width: 10
        height: 6
        opacity: root.layout.arrowShown ? 1 : 0
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = root.palette.fillSelected
            ctx.beginPath()
            ctx.moveTo(5, 0)
            ctx.lineTo(10, 6)
            ctx.lineTo(0, 6)
            ctx.closePath()
            ctx.fill()
        }
    }
    Item {
        objectName: "stageAttached"
        x: root.layout.attached.x
        y: root.layout.attached.y
        width: root.layout.attached.width
        height: root.layout.attached.height
        opacity: root.layout.attachedShown ? 1 : 0
        scale: root.layout.attachedScaleEffect
        transformOrigin: Item.Top
        Behavior on opacity { NumberAnimation { duration: root.fade } }
        OnboardingMockPlayer {
            scale: root.layout.attachedScale
            transformOrigin: Item.TopLeft
            attached: true
            flow: root.flow
            playGlyph: root.layout.playGlyph
        }
    }
    OnboardingDashedOutline {
        objectName: "stageAttachedOutline"
        x: root.layout.attached.x
        y: root.layout.attached.y
        width: root.layout.attached.width
        height: root.layout.attached.height
        radius: 22 * root.layout.attachedScale
        color: root.palette.inkQuiet
        opacity: root.layout.attachedOutlineShown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: root.fade } }
    }

    // 6. The menu strip, in front.
    Rectangle {
        objectName: "stageStrip"
        width: root.width
        height: 26
        radius: 10
        color: root.palette.strip
        border.width: 1
        border.color: root.palette.stripHairline
        Row {
            x: 12
            height: parent.height
            spacing: 10
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 9; height: 9; radius: 4.5; color: root.palette.inkStrong }
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 30; height: 5; radius: 2.5; color: root.palette.inkStrong }
            Repeater {
                model: [22, 26, 20]
                Rectangle { required property int modelData; anchors.verticalCenter: parent.verticalCenter; width: modelData; height: 5; radius: 2.5; color: root.palette.inkQuiet }
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 12
            height: parent.height
            spacing: 10
            Repeater {
                model: 2
                Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 5; radius: 2.5; color: root.palette.inkQuiet }
            }
            Rectangle {
                objectName: "stageStatusItem"
                anchors.verticalCenter: parent.verticalCenter
                width: 26
                height: 20
                radius: 6
                color: root.palette.fillSelected
                border.width: 1
                border.color: root.palette.hairline
                Symbol { anchors.centerIn: parent; name: "music.note"; size: 12; weight: "semibold"; color: root.palette.textPrimary }
            }
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 38; height: 5; radius: 2.5; color: root.palette.inkStrong }
        }
        // The notch pill.
        Rectangle {
            objectName: "stageNotch"
            visible: root.flow.pictureShowsNotch
            anchors.horizontalCenter: parent.horizontalCenter
            width: 150
            height: 26
            radius: 12
            color: "black"
            Rectangle { width: parent.width; height: 12; color: "black" }
            Row {
                x: 10
                height: parent.height
                spacing: 8
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16; height: 16; radius: 4
                    gradient: Gradient {
                        GradientStop { position: 0; color: root.palette.artwork[0] }
                        GradientStop { position: 1; color: root.palette.artwork[root.palette.artwork.length - 1] }
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Rectangle { width: 42; height: 4; radius: 2; color: Qt.rgba(1, 1, 1, 0.9) }
                    Rectangle { width: 28; height: 3; radius: 1.5; color: Qt.rgba(1, 1, 1, 0.45) }
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 10
                height: parent.height
                spacing: 7
                Repeater {
                    model: ["backward.fill", "pause.fill", "forward.fill"]
                    Symbol { required property string modelData; anchors.verticalCenter: parent.verticalCenter; name: modelData; size: 8; weight: "bold"; color: "white" }
                }
            }
        }
    }
}
