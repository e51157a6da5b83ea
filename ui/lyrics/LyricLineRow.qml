import QtQuick
import Larkspin

// One lyric line as a tappable row, centred across the full width: the
// active line as the karaoke wipe (always in full), any other line as dim
// text of at most three lines that brightens under the pointer. The three-line
// preview passes prominent rows (larger active line, smaller neighbours, no
// sheet depth); the scrolling list passes ordinary rows with their depth.
Item {
    id: row

    property string text
    property bool active: false
    property bool prominent: false
    // The row's depth in the scrolling list (LyricSheetDepth); unused when prominent.
    property bool hasDistance: false
    property int distance: 0
    property real phase: 0
    property bool glides: false
    // The tilt of a depth its holder draws it under (LyricDepthAtRest in the
    // three-line preview), where the row itself has none.
    property real heldTilt: 0
    // The view state's wipe clock (model.lyrics.view.wipe).
    property var wipeClock: null
    property bool reduceMotion: Motion.reduceMotion

    signal tapped()

    // false: the row does not watch the pointer itself and its holder sets
    // `hovering` (the scrolling list watches it once for all its rows, so
    // that a pointer resting over the moving list is not handed to every
    // row again on every frame).
    property bool tracksHover: true
    property bool hovering: false
    // The inactive text's white: 0.38, 0.78 under the pointer.
    property real shade: hovering ? 0.78 : 0.38
    Behavior on shade {
        NumberAnimation { duration: 140; easing: Motion.easeOut }
    }

    readonly property string shownText: LyricText.display(text)

    implicitHeight: sheet.implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: shownText
    Accessible.onPressAction: row.tapped()

    LyricSheetDepth {
        id: sheet
        width: row.width
        height: row.height
        hasRow: !row.prominent
        distance: row.distance
        hasDistance: row.hasDistance
        phase: row.phase
        glides: row.glides
        reduceMotion: row.reduceMotion

        Loader {
            width: parent.width
            sourceComponent: row.active ? wipeLine : plainLine
        }
    }

    Component {
        id: wipeLine
        LyricWipeText {
            objectName: "lyricRowWipe"
            text: row.shownText
            font.family: Typography.rounded
            font.pixelSize: row.prominent ? 20 : 15
            font.weight: Typography.weight("bold")
            dimOpacity: 0.7
            brightOpacity: 0.98
            lineLimit: 0
            clock: row.wipeClock
            reduceMotion: row.reduceMotion
        }
    }

    Component {
        id: plainLine
        Item {
            // Without shader effects a tilted row's glyphs would be filled
            // as outlines on every frame of its springs, each fill handed out
            // to Qt's raster threads. Drawn once into a picture at twice the
            // pixels and then only placed under the tilt, it looks the same;
            // an image layer would do as much, but the software renderer
            // redraws a layer's rectangle on every frame, the wipe's too.
            readonly property bool pictured: !Rendering.shaderEffects && (sheet.depth.tilt !== 0 || row.heldTilt !== 0)
            implicitHeight: plainText.implicitHeight

            Text {
                id: plainText
                objectName: "lyricRowText"
                width: parent.width
                text: row.shownText
                textFormat: Text.PlainText
                font.family: Typography.rounded
                font.pixelSize: row.prominent ? 14 : 15
                font.weight: Typography.weight("semibold")
                color: Qt.rgba(1, 1, 1, row.shade)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                // The picture stands in once it has arrived; until then a
                // layer of its size draws the text, to within a level of 255.
                opacity: parent.pictured && picture.ready ? 0 : 1
                layer.enabled: parent.pictured && !picture.ready
                layer.smooth: true
                layer.textureSize: picture.pictureSize
            }
            ItemPicture {
                id: picture
                objectName: "lyricRowPicture"
                width: plainText.width
                height: plainText.height
                visible: parent.pictured
                source: parent.pictured ? plainText : null
                pictureSize: Qt.size(Math.ceil(plainText.width * 2 * sheet.displayScale),
                                     Math.ceil(plainText.height * 2 * sheet.displayScale))
                key: plainText.text + "\n" + plainText.color + "\n" + plainText.width

                Image {
                    anchors.fill: parent
                    source: picture.url
                    smooth: true
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: row.tracksHover
        sourceComponent: Component {
            HoverTracking {
                onHoverChanged: inside => row.hovering = inside
            }
        }
    }
    MouseArea {
        objectName: "lyricRowTap"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tapped()
    }
}
