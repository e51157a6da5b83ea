import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// The magnifier in the player's control row: opens the search pane. Its
// tooltip and label name the quick-search shortcut (the pane controller
// follows the shortcut's changes); after the speed control it keeps the row's
// spacing, elsewhere it moves up to its leading neighbour.
Item {
    id: root
    objectName: "searchGlass"

    // The pane controller: the tooltip and the label.
    property QtObject searchPane
    // "afterSpeed", "afterSource" or "inPlaceOfSpeed".
    property string placement: "afterSpeed"
    property real rowSpacing: 0
    property bool onCover: false

    signal activated()

    readonly property real leadingPadding: placement === "afterSpeed" ? 0 : -rowSpacing

    implicitWidth: 24 + leadingPadding
    implicitHeight: 24

    GlyphButton {
        id: button
        x: root.leadingPadding
        width: 24
        height: 24
        symbol: "magnifyingglass"
        size: 12
        weight: "semibold"
        color: Qt.rgba(1, 1, 1, 0.85)
        haloDiameter: 28
        Accessible.role: Accessible.Button
        Accessible.name: root.searchPane ? root.searchPane.glassAccessibleName : "Search music"
        onClicked: root.activated()
        // On the cover the bare glyphs' shadow keeps the glyph readable.
        layer.enabled: root.onCover && Rendering.shaderEffects
        layer.effect: DropShadow {
            transparentBorder: true
            radius: 7
            samples: 15
            verticalOffset: 1
            color: Qt.rgba(0, 0, 0, 0.55)
        }
        PanelHelpTip { text: root.searchPane ? root.searchPane.glassHelp : "Search music" }
    }
}
