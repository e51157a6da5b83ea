import QtQuick
import QtQuick.Controls
import Larkspin

// One song row of the library page: a 26-point artwork tile, one line of the
// cleaned title, the hover buttons (remove, or play next) 30 points in from
// the trailing edge, and a context menu (Play Next, Add to Queue, remove).
// The row decides nothing: every effect is a signal the list answers.
Item {
    id: root

    property string title
    property string artURL
    property string thumbURL
    property real thumbScale: 1
    property bool active: false
    property bool canRemove: false
    property string removeSymbol: "heart.slash"
    property string removeLabel: "Remove from Favourites"
    property bool canQueue: false
    property bool flashing: false
    property real trailing: 26
    property bool rowEnabled: true
    property bool libraryIcon: false
    // The row's song and the page, for the cover and title the catalogue
    // finds beyond the row's own; none: the row shows what it is given.
    property var track
    property QtObject page: null
    property bool favouritesRow: false
    readonly property string shownArtURL: improvement.improved ? improvement.artURL : artURL
    readonly property string shownTitle: improvement.improved ? improvement.displayTitle : title

    signal activated()
    signal removeRequested()
    signal queueRequested(bool next)

    readonly property bool hovering: hover.hovered

    implicitHeight: 26
    opacity: rowEnabled ? 1 : 0.4

    Row {
        anchors.fill: parent
        spacing: 10

        Item {
            id: tile
            objectName: "trackTile"
            width: 26
            height: 26
            anchors.verticalCenter: parent.verticalCenter

            Rectangle {
                anchors.fill: parent
                radius: root.libraryIcon ? 6 : 5
                color: Qt.rgba(1, 1, 1, root.libraryIcon ? 0.18 : 0.12)
                visible: root.libraryIcon || cover.status !== Image.Ready
                Symbol {
                    anchors.centerIn: parent
                    visible: root.libraryIcon
                    name: "music.note.list"
                    size: 11
                    weight: "semibold"
                    color: Qt.rgba(1, 1, 1, 0.75)
                }
            }
            RowArtworkImprovement {
                id: improvement
                page: root.page
                track: root.track
                favouritesRow: root.favouritesRow
                libraryIcon: root.libraryIcon
            }
            RowArtwork {
                id: artwork
                artURL: root.libraryIcon ? "" : root.shownArtURL
                thumbnailURL: root.thumbURL
            }
            Image {
                id: cover
                objectName: "trackCover"
                anchors.fill: parent
                visible: !root.libraryIcon
                // The row's own cover, loaded one at a time while the row exists
                // (the list builds rows on screen only).
                source: artwork.source
                fillMode: Image.PreserveAspectCrop
                scale: root.thumbScale
                opacity: status === Image.Ready ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 180; easing: Motion.easeInOut } }
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: artwork.loading
                running: visible
                width: 14
                height: 14
            }
        }

        Text {
            id: titleText
            objectName: "trackTitle"
            width: root.width - 26 - 10 - root.trailing
            anchors.verticalCenter: parent.verticalCenter
            text: root.shownTitle.length > 0 ? root.shownTitle : "Untitled"
            font.family: Typography.ui
            font.pixelSize: 12
            font.weight: Font.Medium
            color: root.active ? "white" : Qt.rgba(1, 1, 1, 0.9)
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            textFormat: Text.PlainText
        }
    }

    HoverHandler { id: hover }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        enabled: root.rowEnabled
        onTapped: root.activated()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: root.canQueue || root.canRemove
        onTapped: menuComponent.createObject(root).popup()
    }

    // The hover button: remove when the row can be removed, else play next.
    Item {
        id: hoverButton
        objectName: "trackHoverButton"
        width: 22
        height: 22
        anchors.right: parent.right
        anchors.rightMargin: 30
        anchors.verticalCenter: parent.verticalCenter
        visible: root.canRemove || root.canQueue
        readonly property bool shown: root.hovering || (!root.canRemove && root.flashing)
        opacity: shown ? 1 : 0
        enabled: root.hovering
        Behavior on opacity { NumberAnimation { duration: 120; easing: Motion.easeOut } }

        Rectangle {
            anchors.fill: parent
            radius: 11
            color: Qt.rgba(1, 1, 1, !root.canRemove && root.flashing ? 0.24 : 0.12)
        }
        Symbol {
            anchors.centerIn: parent
            name: root.canRemove ? root.removeSymbol
                                 : root.flashing ? "checkmark" : "text.line.first.and.arrowtriangle.forward"
            size: 10.5
            weight: "semibold"
            color: Qt.rgba(1, 1, 1, 0.82)
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.canRemove ? root.removeRequested() : root.queueRequested(true)
        }
        PanelHelpTip { text: root.canRemove ? root.removeLabel : "Play next" }
    }

    // Made on the click that opens it: a menu in every row made the rows of
    // a first list cost a menu each before anything was drawn.
    Component {
        id: menuComponent
        Menu {
            onClosed: destroy()
            MenuItem {
                text: "Play Next"
                visible: root.canQueue
                height: visible ? implicitHeight : 0
                onTriggered: root.queueRequested(true)
            }
            MenuItem {
                text: "Add to Queue"
                visible: root.canQueue
                height: visible ? implicitHeight : 0
                onTriggered: root.queueRequested(false)
            }
            MenuSeparator {
                visible: root.canQueue && root.canRemove
                height: visible ? implicitHeight : 0
            }
            MenuItem {
                text: root.removeLabel
                visible: root.canRemove
                height: visible ? implicitHeight : 0
                onTriggered: root.removeRequested()
            }
        }
    }
}
