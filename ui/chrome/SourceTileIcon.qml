import QtQuick
import Larkspin

// The glyph inside a source tile: the source's symbol, 12 pt semibold white
// in a 22 × 18 frame; for Spotify its logo fitted into 21 × 21 where the app
// ships one, else the "waveform.circle" symbol, whatever the option names.
// The tile under the pointer shows at full strength, the others step back
// while one is.
Item {
    id: root

    // {source, icon, isAvailable, ...}
    required property var option
    property bool hovered: false
    property bool dimmedByOtherHover: false

    readonly property bool spotify: option.source === "spotify"
    readonly property bool showsMark: spotify && BrandMarks.spotifyMark.length > 0

    implicitWidth: showsMark ? 21 : 22
    implicitHeight: showsMark ? 21 : 18
    opacity: SourceTiles.glyphOpacity(hovered, dimmedByOtherHover)

    Image {
        objectName: "sourceTileMark"
        visible: root.showsMark
        anchors.fill: parent
        source: root.showsMark ? BrandMarks.spotifyMark : ""
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }

    Symbol {
        objectName: "sourceTileSymbol"
        visible: !root.showsMark
        anchors.centerIn: parent
        name: root.spotify ? "waveform.circle" : root.option.icon
        size: 12
        weight: "semibold"
        color: "white"
    }
}
