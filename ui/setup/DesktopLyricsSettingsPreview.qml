import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The Desktop page's miniature desktop: the top panel, the taskbar and the
// sample lyric stack placed, sized, faded and coloured as the page model's
// settings say, dimmed while desktop lyrics are off. While the pointer rests
// on the card and the movement is Flow the current line sings word by word
// (the model's demo, on its clock); otherwise it rests at the model's fill.
// One accessible element, named by the model's spoken label.
Item {
    id: root

    required property QtObject page

    width: parent ? parent.width : 0
    height: page.previewCardHeight
    clip: true
    Accessible.role: Accessible.Graphic
    Accessible.name: page.previewLabel

    Binding {
        target: root.page
        property: "reduceMotion"
        value: Motion.reduceMotion
    }

    HoverHandler {
        id: hover
        onHoveredChanged: root.page.previewHovered = hovered
    }

    // The wallpaper.
    Rectangle {
        anchors.fill: parent
        radius: 12
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(0.16, 0.20, 0.34, 1) }
            GradientStop { position: 0.55; color: Qt.rgba(0.30, 0.22, 0.40, 1) }
            GradientStop { position: 1.0; color: Qt.rgba(0.12, 0.16, 0.28, 1) }
        }
    }

    // The desktop's top panel along the top edge.
    Rectangle {
        objectName: "desktopPreviewTopPanel"
        width: root.width
        height: root.page.menuBarHeight
        color: Qt.rgba(1, 1, 1, 0.14)
        Accessible.ignored: true
    }

    // The taskbar, centred along the bottom edge.
    Rectangle {
        objectName: "desktopPreviewTaskbar"
        x: (root.width - width) / 2
        y: root.height - root.page.panelHeight - 3
        width: 0.36 * root.width
        height: root.page.panelHeight
        radius: 3
        color: Qt.rgba(1, 1, 1, 0.2)
        Accessible.ignored: true
    }

    Column {
        id: stack
        objectName: "desktopPreviewStack"
        y: root.page.previewStackTop
        width: root.width
        opacity: root.page.previewStackOpacity
        Accessible.ignored: true

        Repeater {
            model: root.page.previewLines
            delegate: Item {
                id: line
                objectName: "desktopPreviewLine"
                required property string modelData
                required property int index
                readonly property bool current: index === root.page.previewCurrentIndex
                readonly property real lineOpacity: root.page.previewOpacities[index]
                readonly property real blur: current ? 0 : root.page.previewBlur
                width: stack.width
                height: current ? root.page.playingSize + 3 : root.page.pitch
                opacity: lineOpacity
                Accessible.ignored: true

                layer.enabled: line.blur > 0 && Rendering.shaderEffects
                layer.effect: FastBlur {
                    radius: line.blur
                }

                Text {
                    id: words
                    objectName: "desktopPreviewLineText"
                    anchors.centerIn: parent
                    text: line.modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.NoWrap
                    color: root.page.previewTextColour
                    opacity: line.current ? 0.55 : 1
                    font.family: Typography.family(root.page.previewSerif ? "serif" : "default")
                    font.pixelSize: line.current ? root.page.playingSize : root.page.otherSize
                    font.weight: Typography.weight(root.page.previewSerif ? "semibold" : "bold")
                    Accessible.ignored: true
                }

                // The sung part: the same words in the sung colour, cut at the fill.
                Item {
                    objectName: "desktopPreviewSung"
                    visible: line.current
                    x: words.x
                    y: words.y
                    width: words.width * root.page.previewFill
                    height: words.height
                    clip: true
                    Accessible.ignored: true
                    Text {
                        text: words.text
                        textFormat: Text.PlainText
                        wrapMode: Text.NoWrap
                        color: root.page.previewSungColour
                        font: words.font
                        Accessible.ignored: true
                    }
                }
            }
        }
    }

    // The card's hairline.
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }
}
