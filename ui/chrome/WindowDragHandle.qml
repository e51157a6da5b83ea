import QtQuick
import Larkspin

// Lets the user move the window by dragging the view it lies under. Place it
// behind the view (an earlier sibling, filling it): the view's own buttons
// and gestures take their presses first, and a press on the view's bare
// parts starts a drag here once the pointer has travelled 6 px. (A drag
// handler on top would swallow every press, so the handle cannot sit over
// the content.) A window with a `movable` property set to false stays where
// it is. While dragging, the window keeps the offset from the pointer that it
// had when the drag began.
Item {
    id: root

    readonly property bool dragging: dragStart !== null

    // Where the pointer (screen) and the window were when the drag began;
    // null while no drag moves the window.
    property var dragStart: null

    readonly property real minimumDistance: 6

    function windowMovable(win) {
        return win !== null && (win.movable === undefined || win.movable === true)
    }

    function follow() {
        const win = Window.window
        if (!drag.active || !windowMovable(win))
            return
        const point = drag.centroid
        // The pointer on the screen, from its place in the window.
        const mouseX = win.x + point.scenePosition.x
        const mouseY = win.y + point.scenePosition.y
        if (dragStart === null) {
            const travelled = Math.hypot(point.position.x - point.pressPosition.x,
                                         point.position.y - point.pressPosition.y)
            if (travelled < minimumDistance)
                return
            dragStart = { mouseX: mouseX, mouseY: mouseY, originX: win.x, originY: win.y }
            return
        }
        win.x = dragStart.originX + mouseX - dragStart.mouseX
        win.y = dragStart.originY + mouseY - dragStart.mouseY
    }

    DragHandler {
        id: drag
        target: null
        dragThreshold: root.minimumDistance
        onActiveChanged: {
            if (active)
                root.follow()
            else
                root.dragStart = null
        }
        onCentroidChanged: root.follow()
    }
}
