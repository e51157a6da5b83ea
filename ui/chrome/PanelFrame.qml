import QtQuick
import Larkspin

// The player panel's frame: the rounded, dark surface that the player view
// fills, the entrance that grows it out of the status item, the hover flag
// and the drag that moves a floating panel.
Item {
    id: root

    required property QtObject panelState
    required property QtObject model
    // The library page's model; none until the application gives one.
    property QtObject libraryPage: null
    // The search pane's controller; none until the application gives one.
    property QtObject searchPane: null
    // The panel's questions (a Confirmer); none until the application gives one.
    property QtObject confirmer: null
    // The trackpad gestures' service; none until the application gives one.
    property QtObject gestures: null
    // The playback extras' cluster model, for the player view.
    property QtObject extras: null

    // What the player view asks for; the panel sizes itself from the rules.
    implicitHeight: playerView.implicitHeight

    anchors.fill: parent

    Rectangle {
        id: surface
        anchors.fill: parent
        radius: 26
        color: PanelPalette.surface
        border.color: Qt.rgba(1, 1, 1, 0.08)
        border.width: 1
        clip: true

        transform: Scale {
            origin.x: surface.width * root.panelState.entrance.anchorX
            origin.y: 0
            xScale: root.panelState.entrance.scale
            yScale: root.panelState.entrance.scale
        }

        HoverHandler {
            onHoveredChanged: root.panelState.isMouseOver = hovered
        }

        // Behind the content: only a press that nothing of the content takes
        // (no control, field, list or row) can move the panel. Over the
        // library page's lists a press drags a row, never the panel.
        WindowDragHandle {
            objectName: "panelBackgroundDrag"
            anchors.fill: parent
            enabled: !(root.libraryPage && root.libraryPage.windowDragBlocked)
        }

        Item {
            id: content
            objectName: "panelContent"
            anchors.fill: parent

            MiniPlayerView {
                id: playerView
                objectName: "playerView"
                anchors.fill: parent
                model: root.model
                panelState: root.panelState
                libraryPage: root.libraryPage
                searchPane: root.searchPane
                confirmer: root.confirmer
                gestures: root.gestures
                extras: root.extras
            }
        }
    }
}
