import QtQuick
import Larkspin

// An icon ("glyph") button with the panel's hover and press feedback: it
// brightens by 0.18 and grows to 1.07 under the pointer, brightens by 0.22
// and shrinks to 0.96 while pressed (no size change under reduce motion).
// Hover eases in over 0.12 s and out over 0.18 s, the press over 0.09 s.
// A disabled button keeps tracking hover but shows no hover look, so
// enabling it under a resting pointer shows the look at once.
//
//   GlyphButton { symbol: "music.mic"; size: 10.5; weight: "medium"
//                 color: Qt.rgba(1, 1, 1, 0.8); onClicked: ... }
//
// haloDiameter is accepted from callers and draws nothing. A `text` in
// place of the symbol makes it a text button with the same feedback (the
// speed button's "1.25x") in textFont.
Item {
    id: root

    property string symbol
    property string text: ""
    property font textFont
    property real size: 13
    property string weight: "regular"
    property color color: "white"
    property real haloDiameter: 0
    // Moves the glyph sideways inside the button, for a symbol whose ink
    // looks off centre (a play triangle).
    property real glyphOffset: 0

    readonly property bool hovered: tracked && enabled
    readonly property bool pressed: mouse.pressed

    signal clicked()

    property bool tracked: false

    implicitWidth: text.length > 0 ? label.implicitWidth : glyph.implicitWidth
    implicitHeight: text.length > 0 ? label.implicitHeight : glyph.implicitHeight

    // The colour with `amount` added to each channel, as a brightness filter does.
    function brightened(amount) {
        return Qt.rgba(Math.min(1, color.r + amount), Math.min(1, color.g + amount),
                       Math.min(1, color.b + amount), color.a)
    }

    HoverTracking {
        onHoverChanged: inside => {
            if (root.tracked !== inside)
                root.tracked = inside
        }
    }

    Item {
        id: face
        anchors.fill: parent

        Symbol {
            id: glyph
            objectName: "glyphButtonSymbol"
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: root.glyphOffset
            name: root.symbol
            size: root.size
            weight: root.weight
            color: root.color
            visible: root.text.length === 0
        }

        Text {
            id: label
            objectName: "glyphButtonText"
            anchors.centerIn: parent
            visible: root.text.length > 0
            text: root.text
            font: root.textFont
            color: glyph.color
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        onClicked: root.clicked()
    }

    states: [
        State {
            name: "pressed"
            when: root.pressed
            PropertyChanges { target: face; scale: Motion.reduceMotion ? 1.0 : 0.96 }
            PropertyChanges { target: glyph; color: root.brightened(0.22) }
        },
        State {
            name: "hovered"
            when: root.hovered && !root.pressed
            PropertyChanges { target: face; scale: Motion.reduceMotion ? 1.0 : 1.07 }
            PropertyChanges { target: glyph; color: root.brightened(0.18) }
        }
    ]

    transitions: [
        Transition {
            to: "pressed"
            NumberAnimation { property: "scale"; duration: 90; easing: Motion.easeInOut }
            ColorAnimation { duration: 90; easing: Motion.easeInOut }
        },
        Transition {
            from: "pressed"
            NumberAnimation { property: "scale"; duration: 90; easing: Motion.easeInOut }
            ColorAnimation { duration: 90; easing: Motion.easeInOut }
        },
        Transition {
            from: ""
            to: "hovered"
            NumberAnimation { property: "scale"; duration: 120; easing: Motion.easeInOut }
            ColorAnimation { duration: 120; easing: Motion.easeInOut }
        },
        Transition {
            from: "hovered"
            to: ""
            NumberAnimation { property: "scale"; duration: 180; easing: Motion.easeInOut }
            ColorAnimation { duration: 180; easing: Motion.easeInOut }
        }
    ]
}
