import QtQuick
import Larkspin

// A white glyph of the desktop-lyrics controls, centred in the square frame
// of its surface ("artwork", "compact" or "lyrics"; DesktopLyricsButtons
// holds the sizes): on a capsule while lit, which fades in and out, under
// the bare-glyph shadow when asked, with the glyph hover treatment on the
// artwork surface and as a plain button on the others. Each change of
// `bounce` bounces the glyph once. The whole square takes the click.
Item {
    id: root

    property string style: "lyrics"
    property string symbol: ""
    property string weight: "semibold"
    property real glyphOpacity: 1
    property bool lit: false
    property bool shadowed: false
    property string help: ""
    property bool selected: false
    property int bounce: 0
    readonly property bool bouncing: bounceAnimation.running

    signal tapped()

    readonly property var metrics: DesktopLyricsButtons.metrics(style)
    readonly property bool hovers: metrics.haloDiameter > 0

    width: metrics.frame
    height: metrics.frame

    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.selected: selected
    Accessible.onPressAction: root.tapped()

    onBounceChanged: bounceAnimation.restart()

    Rectangle {
        objectName: "desktopLyricsCapsule"
        anchors.centerIn: parent
        width: parent.width
        height: parent.height - 2 * root.metrics.capsuleInset
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.24)
        // A Rectangle's border lies inside its edge.
        border.width: 0.6
        border.color: Qt.rgba(1, 1, 1, 0.35)
        opacity: root.lit ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            enabled: !Motion.reduceMotion
            NumberAnimation { duration: 200; easing: Motion.easeInOut }
        }
    }

    Item {
        id: bouncer
        anchors.fill: parent

        BareGlyphShadow {
            objectName: "desktopLyricsShadow"
            anchors.fill: parent
            casts: root.shadowed

            GlyphButton {
                objectName: "desktopLyricsHoverGlyph"
                anchors.fill: parent
                visible: root.hovers
                enabled: root.hovers
                symbol: root.symbol
                size: root.metrics.glyphSize
                weight: root.weight
                color: Qt.rgba(1, 1, 1, root.glyphOpacity)
                haloDiameter: root.metrics.haloDiameter
                onClicked: root.tapped()
            }

            Symbol {
                objectName: "desktopLyricsPlainGlyph"
                anchors.centerIn: parent
                visible: !root.hovers
                name: root.symbol
                size: root.metrics.glyphSize
                weight: root.weight
                color: Qt.rgba(1, 1, 1, root.glyphOpacity)
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: !root.hovers
        onClicked: root.tapped()
    }

    SymbolBounce {
        id: bounceAnimation
        target: bouncer
    }

    PanelHelpTip {
        objectName: "desktopLyricsTip"
        text: root.help
    }
}
