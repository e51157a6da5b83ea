import QtQuick

// The moving light band over a cover that is still loading. Still and
// invisible under reduce motion; it never takes mouse events.
Item {
    id: shimmer

    property bool reduceMotion: false
    // The caller's condition for motion (loading, on screen, window shown).
    property bool running: false
    property real phase: -1.15

    opacity: reduceMotion ? 0 : 1
    clip: true

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(1, 1, 1, 0.04)
    }

    Rectangle {
        width: parent.width
        height: parent.height
        x: shimmer.phase * 120
        rotation: -18
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.22) }
            GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0) }
        }
    }

    NumberAnimation on phase {
        from: -1.15
        to: 1.15
        duration: 950
        loops: Animation.Infinite
        running: shimmer.running && shimmer.visible && !shimmer.reduceMotion
    }
}
