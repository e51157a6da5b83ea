import QtQuick
import Larkspin

// A song row that can be dragged onto another row of the same list: the row,
// the play/pause button over its trailing edge, the drag (a proxy that
// follows the pointer and carries the row's payload) and the drop target
// with its line at the top edge. Only drags started by a row of this page
// are taken: a drop from another application carries no row as its source.
Item {
    id: root

    required property QtObject page
    property string key
    property string payload      // empty: the row cannot move
    property string dropID       // the id the page marks as drop target
    property string sectionLabel // drawn above the row
    property string rowButtonSymbol: "play"
    property string rowButtonHelp: ""
    property alias row: trackRow

    signal dropped(string payload)
    signal buttonClicked()

    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: (sectionLabel.length > 0 ? labelText.implicitHeight + 4 : 0) + 26

    LibrarySectionLabel {
        id: labelText
        objectName: "sectionLabel"
        visible: root.sectionLabel.length > 0
        width: parent.width
        text: root.sectionLabel
    }

    Item {
        id: body
        y: root.sectionLabel.length > 0 ? labelText.implicitHeight + 4 : 0
        width: parent.width
        height: 26

        LibraryTrackRow {
            id: trackRow
            anchors.fill: parent
        }

        LibraryRowButton {
            objectName: "rowButton"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            symbol: root.rowButtonSymbol
            help: root.rowButtonHelp
            onClicked: root.buttonClicked()
        }

        Rectangle {
            objectName: "dropLine"
            visible: root.dropID.length > 0 && root.page.dropTargetID === root.dropID
            x: 2
            width: parent.width - 4
            height: 2
            radius: 1
            color: Qt.rgba(1, 1, 1, 0.85)
        }

        Item {
            id: proxy
            width: 1
            height: 1
            property string payload: root.payload
            property bool fromLibraryPage: true
            Drag.active: dragHandler.active
            Drag.source: proxy
            Drag.keys: ["larkspin/library-row"]
        }

        DragHandler {
            id: dragHandler
            target: proxy
            enabled: root.payload.length > 0
            xAxis.enabled: false
            grabPermissions: PointerHandler.CanTakeOverFromAnything
            onActiveChanged: {
                if (!active) {
                    proxy.Drag.drop()
                    proxy.x = 0
                    proxy.y = 0
                }
            }
        }

        DropArea {
            anchors.fill: parent
            keys: ["larkspin/library-row"]
            onEntered: (drag) => {
                if (drag.source && drag.source.fromLibraryPage === true && root.payload.length > 0)
                    root.page.dropTargetID = root.dropID
            }
            onExited: {
                if (root.page.dropTargetID === root.dropID)
                    root.page.dropTargetID = ""
            }
            onDropped: (drop) => {
                const source = drop.source
                if (!source || source.fromLibraryPage !== true) {
                    root.page.dropTargetID = ""
                    return
                }
                root.dropped(source.payload)
                drop.accept()
            }
        }
    }
}
