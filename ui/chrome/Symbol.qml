import QtQuick
import Larkspin

// A system symbol by name ("pin.fill"), drawn from the bundled symbol fonts.
// The box is size × size with the glyph centred, like the symbol's em square.
Item {
    id: root

    property string name
    property real size: 13
    property string weight: "regular"
    property color color: "white"

    implicitWidth: size
    implicitHeight: size

    Text {
        objectName: "symbolGlyph"
        anchors.centerIn: parent
        text: SymbolCatalog.text(root.name)
        color: root.color
        font.family: SymbolCatalog.family(root.name)
        font.pixelSize: Math.max(1, root.size)
        font.weight: Typography.weight(root.weight)
        textFormat: Text.PlainText
    }
}
