import QtQuick

// The mark under a source tile: a dot under the current source, a ring
// under one that is not set up, else nothing.
Item {
    id: root

    property bool current: false
    property bool available: true

    width: 4
    height: 4

    Rectangle {
        objectName: "sourceTileCurrentDot"
        visible: root.available && root.current
        anchors.centerIn: parent
        width: 3.5
        height: 3.5
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.9)
    }

    Rectangle {
        objectName: "sourceTileUnavailableRing"
        visible: !root.available
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.55)
        border.width: 0.8
    }
}
