import QtQuick
import QtQuick.Controls

// The help tip of a panel control: fills its parent, shows `text` after the
// pointer rests over it, and never takes clicks. An empty text shows nothing.
Item {
    id: root

    property string text: ""

    anchors.fill: parent

    HoverHandler {
        id: hover
    }

    ToolTip.visible: hover.hovered && root.text.length > 0
    ToolTip.text: root.text
    ToolTip.delay: 700
}
