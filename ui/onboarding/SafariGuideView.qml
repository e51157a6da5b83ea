import QtQuick
import Larkspin

// The Safari setup guide: a miniature Safari acting out the steps that
// connect YouTube, on a loop the SafariGuide player runs on the app's clock.
// Header, the demo card (chrome rows over the step's screen, and the pointer
// that clicks), then the step dots and the caption. A picture only: it
// takes no input. Under reduce motion it stands on the connected frame.
Column {
    id: root

    required property var guide
    property bool youtubeConnected: false
    readonly property int step: guide.activeStep
    readonly property bool reduceMotion: Motion.reduceMotion

    spacing: 10
    Accessible.ignored: true

    Component.onCompleted: guide.start(reduceMotion)
    Component.onDestruction: if (guide) guide.stop()
    // Restarted once the change has reached every binding.
    onReduceMotionChanged: Qt.callLater(() => guide.start(reduceMotion))

    // 1. Header.
    Row {
        width: root.width
        spacing: 8
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "play.rectangle.on.rectangle.fill"
            size: 11
            weight: "semibold"
            color: Qt.rgba(1, 1, 1, 0.92)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Safari setup demo"
            color: Qt.rgba(1, 1, 1, 0.92)
            font.family: Typography.ui
            font.pixelSize: 11
            font.weight: Typography.weight("semibold")
        }
    }

    // 2. The demo card.
    Item {
        id: card
        objectName: "guideCard"
        width: root.width
        height: 388

        Rectangle {
            anchors.fill: parent
            radius: 18
            color: Qt.rgba(0.09, 0.095, 0.11, 1)
        }

        SafariGuideScreens {
            id: screens
            objectName: "guideScreens"
            anchors.fill: parent
            step: root.step
            extensionTicked: root.guide.extensionTicked
            youtubeConnected: root.youtubeConnected
            appIcon: root.guide.appIcon
            versionLabel: root.guide.versionLabel
        }

        Rectangle {
            anchors.fill: parent
            radius: 18
            color: "transparent"
            border.width: 0.9
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }

        // The pointer: a ring that swells on a click and the arrow whose tip
        // lies on the step's target (or the step's fallback spot before the
        // screens have laid out).
        Item {
            id: pointer
            objectName: "guidePointer"
            visible: !root.reduceMotion
            readonly property point target: {
                const reported = screens.targetCentre(root.step, card)
                if (reported) {
                    return reported
                }
                const f = root.guide.fallbackPointer(root.step)
                return Qt.point(card.width * f.x, card.height * f.y)
            }
            readonly property bool shown: root.guide.pointerVisible
            x: target.x
            y: target.y
            opacity: shown ? 1 : 0
            Behavior on x { NumberAnimation { easing: Motion.spring(0.58, 0.86); duration: Motion.springDuration(0.58, 0.86) } }
            Behavior on y { NumberAnimation { easing: Motion.spring(0.58, 0.86); duration: Motion.springDuration(0.58, 0.86) } }
            Behavior on opacity { NumberAnimation { easing: Motion.spring(0.58, 0.86); duration: Motion.springDuration(0.58, 0.86) } }

            Rectangle {
                objectName: "guideClickRing"
                x: -6
                y: -6
                width: 12
                height: 12
                radius: 6
                color: "transparent"
                border.width: 1.25
                border.color: Qt.rgba(1, 1, 1, 0.38)
                scale: root.guide.clickPulse ? 1.9 : 0.78
                opacity: root.guide.clickPulse ? 0 : 0.62
                Behavior on scale { NumberAnimation { duration: 420; easing: Motion.easeOut } }
                Behavior on opacity { NumberAnimation { duration: 420; easing: Motion.easeOut } }
            }
            // The arrow, its tip (1, 1) on the target.
            Canvas {
                x: -1
                y: -1
                width: 13
                height: 17
                transformOrigin: Item.TopLeft
                scale: root.guide.clickPulse ? 0.94 : 1
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.beginPath()
                    ctx.moveTo(1, 1)
                    ctx.lineTo(1, 16)
                    ctx.lineTo(5, 12)
                    ctx.lineTo(7.3, 17)
                    ctx.lineTo(9, 16.2)
                    ctx.lineTo(6.8, 11.1)
                    ctx.lineTo(12.2, 11.1)
                    ctx.closePath()
                    ctx.fillStyle = Qt.rgba(0, 0, 0, 0.96)
                    ctx.fill()
                    ctx.lineWidth = 0.8
                    ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.9)
                    ctx.stroke()
                }
            }
        }
    }

    // 3. Step dots and caption.
    Row {
        width: root.width
        spacing: 10
        Row {
            objectName: "guideDots"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Repeater {
                model: 5
                Rectangle {
                    required property int index
                    readonly property bool current: index === root.step
                    width: current ? 16 : 5
                    height: 5
                    radius: 2.5
                    color: current ? Qt.rgba(1, 1, 1, 0.85) : Qt.rgba(1, 1, 1, 0.22)
                    Behavior on width { NumberAnimation { easing: Motion.spring(0.34, 0.82); duration: Motion.springDuration(0.34, 0.82) } }
                }
            }
        }
        Item {
            id: captionBox
            width: root.width - 10 - 36
            height: 16
            clip: true
            // Each step's caption replaces the last one: the new one moves
            // in from the bottom edge as it fades in while the old one fades
            // out towards it.
            property string lastText
            property color lastColor
            Text {
                id: leaving
                objectName: "guideCaptionLeaving"
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                visible: opacity > 0
                opacity: 0
                elide: Text.ElideRight
                maximumLineCount: 1
                font: caption.font
                property real rise: 0
                transform: Translate { y: leaving.rise }
            }
            Text {
                id: caption
                objectName: "guideCaption"
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                text: root.guide.caption
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Qt.rgba(1, 1, 1, root.step === 4 ? 0.92 : 0.66)
                font.family: Typography.ui
                font.pixelSize: 11
                font.weight: Typography.weight("medium")
                property real rise: 0
                transform: Translate { y: caption.rise }
                Component.onCompleted: {
                    captionBox.lastText = text
                    captionBox.lastColor = color
                }
                onTextChanged: {
                    captionSwap.stop()
                    if (!root.reduceMotion && captionBox.lastText.length > 0) {
                        leaving.text = captionBox.lastText
                        leaving.color = captionBox.lastColor
                        leaving.rise = 0
                        leaving.opacity = 1
                        rise = captionBox.height
                        opacity = 0
                        captionSwap.start()
                    } else {
                        leaving.opacity = 0
                        rise = 0
                        opacity = 1
                    }
                    captionBox.lastText = text
                    captionBox.lastColor = color
                }
            }
            ParallelAnimation {
                id: captionSwap
                objectName: "captionSwap"
                NumberAnimation { target: caption; property: "rise"; to: 0; duration: 300; easing: Motion.easeInOut }
                NumberAnimation { target: caption; property: "opacity"; to: 1; duration: 300; easing: Motion.easeInOut }
                NumberAnimation { target: leaving; property: "rise"; to: captionBox.height; duration: 300; easing: Motion.easeInOut }
                NumberAnimation { target: leaving; property: "opacity"; to: 0; duration: 300; easing: Motion.easeInOut }
            }
        }
    }
}
