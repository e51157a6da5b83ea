import QtQuick
import Larkspin

// Holds a row's trailing control without letting a tall control make the
// row taller: the slot reports the control's width and a reduced height
// (SettingsDesign.slotHeight) and centres the control on its middle, so the
// control overhangs equally above and below. Only the first child is placed;
// further children are hidden.
Item {
    id: root

    readonly property Item control: children.length > 0 ? children[0] : null

    implicitWidth: control ? control.implicitWidth : 0
    implicitHeight: control ? SettingsDesign.slotHeight(control.implicitHeight) : 0

    function place() {
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            if (i > 0) {
                child.visible = false
                continue
            }
            child.x = 0
            child.width = Qt.binding(() => child.implicitWidth)
            child.height = Qt.binding(() => child.implicitHeight)
            child.y = Qt.binding(() => (root.height - child.implicitHeight) / 2)
        }
    }

    onChildrenChanged: place()
    Component.onCompleted: place()
}
