import QtQuick

// The pill's black shape: bottom corners of `cornerRadius`, top corners of
// `topRadius` (square where the pill meets a camera housing). Two rounded
// rectangles, each showing only its own half.
Item {
    id: root

    property real cornerRadius: 12
    property real topRadius: 12
    property color color: "black"

    Item {
        width: parent.width
        height: Math.ceil(parent.height / 2)
        clip: true
        Rectangle {
            width: root.width
            height: root.height
            radius: root.topRadius
            color: root.color
        }
    }
    Item {
        y: Math.floor(parent.height / 2)
        width: parent.width
        height: parent.height - y
        clip: true
        Rectangle {
            y: -parent.y
            width: root.width
            height: root.height
            radius: root.cornerRadius
            color: root.color
        }
    }
}
