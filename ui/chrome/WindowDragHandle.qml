import QtQuick
import Larkspin

// Lets the user move the window by dragging the view it lies under. Place it
// behind the view (an earlier sibling, filling it). It is an item that takes
// presses, so a press that an item of the view takes first (a button, a text
// field, a list with its rows) never reaches it: only a press on the view's
// bare parts can start a drag, once the pointer has travelled 6 px. The
// view's pointer handlers (taps, double taps, hover) still see every press.
// A window with a `movable` property set to false stays where it is. While
// dragging, the window keeps the offset from the pointer that it had when the
// drag began.
MouseArea {
    id: root

    readonly property bool dragging: dragStart !== null

    // Where the pointer (screen) and the window were when the drag began;
    // null while no drag moves the window.
    property var dragStart: null
    // Where the press was, in this item.
    property point pressPoint

    readonly property real minimumDistance: 6

    acceptedButtons: Qt.LeftButton
    // The view's hover handlers behind and around it keep seeing the pointer.
    hoverEnabled: false

    function windowMovable(win) {
        return win !== null && (win.movable === undefined || win.movable === true)
    }

    function follow(mouse) {
        const win = Window.window
        if (!windowMovable(win))
            return
        // The pointer on the screen, from its place in the window.
        const scene = mapToItem(null, mouse.x, mouse.y)
        const mouseX = win.x + scene.x
        const mouseY = win.y + scene.y
        if (dragStart === null) {
            const travelled = Math.hypot(mouse.x - pressPoint.x, mouse.y - pressPoint.y)
            if (travelled < minimumDistance)
                return
            dragStart = { mouseX: mouseX, mouseY: mouseY, originX: win.x, originY: win.y }
            return
        }
        win.x = dragStart.originX + mouseX - dragStart.mouseX
        win.y = dragStart.originY + mouseY - dragStart.mouseY
    }

    onPressed: (mouse) => {
        pressPoint = Qt.point(mouse.x, mouse.y)
        dragStart = null
    }
    onPositionChanged: (mouse) => follow(mouse)
    onReleased: dragStart = null
    onCanceled: dragStart = null
}
