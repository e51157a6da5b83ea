import QtQuick
import Larkspin

// A Behavior's animation that waits before it runs, for items that come in
// one after another:
//   Behavior on opacity { StaggeredAnimation { delay: index * 30; duration: 300; easing: Motion.reveal } }
SequentialAnimation {
    id: root

    property int delay: 0
    property int duration: 250
    property var easing: Motion.easeInOut

    PauseAnimation { duration: root.delay }
    NumberAnimation { duration: root.duration; easing: root.easing }
}
