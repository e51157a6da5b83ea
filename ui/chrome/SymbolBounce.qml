import QtQuick

// The symbol bounce every glyph shares: a quick lift, a dip and a settle back
// on `target`'s scale. Callers restart it, and skip it under reduce motion.
SequentialAnimation {
    id: root

    property Item target

    NumberAnimation { target: root.target; property: "scale"; to: 1.18; duration: 110; easing.type: Easing.OutQuad }
    NumberAnimation { target: root.target; property: "scale"; to: 0.96; duration: 120; easing.type: Easing.InOutQuad }
    NumberAnimation { target: root.target; property: "scale"; to: 1.0; duration: 110; easing.type: Easing.OutQuad }
}
