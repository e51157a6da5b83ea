import QtQuick
import QtQuick.Controls
import Larkspin

// The open playlist: its filter bar, then its songs (a loading line, an
// empty text, or the rows) with the paging footers below them.
Item {
    id: root

    required property QtObject page

    Rectangle {
        id: filterBar
        objectName: "playlistFilter"
        width: parent.width
        height: 28
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.08)

        Row {
            anchors.fill: parent
            anchors.margins: 6
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "magnifyingglass"
                size: 11
                weight: "semibold"
                color: Qt.rgba(1, 1, 1, 0.5)
            }
            TextField {
                objectName: "playlistFilterInput"
                width: parent.width - 17
                height: parent.height
                background: null
                padding: 0
                placeholderText: "Search songs"
                placeholderTextColor: Qt.rgba(1, 1, 1, 0.45)
                font.family: Typography.ui
                font.pixelSize: 12
                color: Qt.rgba(1, 1, 1, 0.9)
                text: root.page.searchText
                onTextEdited: root.page.searchText = text
            }
        }
    }

    Column {
        objectName: "tracksLoading"
        visible: root.page.openState === "loading"
        anchors.top: filterBar.bottom
        anchors.topMargin: 18
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: parent.visible
            width: 16
            height: 16
        }
        Text {
            text: "Loading tracks\u2026"
            font.family: Typography.ui
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Qt.rgba(1, 1, 1, 0.62)
        }
    }

    Text {
        objectName: "tracksEmpty"
        visible: root.page.openState === "empty"
        anchors.top: filterBar.bottom
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.page.emptyText
        font.family: Typography.ui
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: Qt.rgba(1, 1, 1, 0.6)
    }

    ListView {
        id: list
        objectName: "trackList"
        anchors.top: filterBar.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.page.openState === "rows"
        clip: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: false
        model: root.page.trackRows

        HoverHandler {
            onHoveredChanged: root.page.setPointerOverList(hovered)
        }

        delegate: LibraryDraggableRow {
            required property string key
            required property string title
            required property string artURL
            required property string thumbURL
            required property real thumbScale
            required property bool active
            required property bool canRemove
            required property bool canQueue
            required property bool rowEnabled
            required property real trailing
            required property string dragPayload
            required property string playlistID
            required property string buttonSymbol
            required property string buttonHelp
            required property bool flashing
            required property var track
            required property bool favouritesRow

            objectName: "trackRow"
            page: root.page
            payload: dragPayload
            dropID: playlistID
            row.title: title
            row.artURL: artURL
            row.thumbURL: thumbURL
            row.thumbScale: thumbScale
            row.active: active
            row.canRemove: canRemove
            row.canQueue: canQueue
            row.rowEnabled: rowEnabled
            row.trailing: trailing
            row.flashing: flashing
            row.track: track
            row.page: root.page
            row.favouritesRow: favouritesRow
            rowButtonSymbol: buttonSymbol
            rowButtonHelp: buttonHelp
            row.onActivated: root.page.trackClicked(key)
            row.onRemoveRequested: root.page.trackRemove(key)
            row.onQueueRequested: (next) => root.page.trackQueue(key, next)
            onButtonClicked: root.page.trackButton(key)
            onDropped: (payload) => root.page.dropOnTrack(key, payload)
        }

        footer: Column {
            width: list.width
            topPadding: 8

            Item {
                objectName: "pagingRow"
                visible: root.page.showsPaging
                width: parent.width
                height: visible ? 26 : 0
                // Coming into view pages the library in; leaving it cancels.
                readonly property bool onScreen: visible && list.visible
                    && list.contentY + list.height >= list.contentHeight - height - 8
                onOnScreenChanged: root.page.setPagingVisible(onScreen)
                Component.onCompleted: root.page.setPagingVisible(onScreen)
                Row {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    BusyIndicator { width: 12; height: 12; running: parent.visible }
                    Text {
                        text: "Loading more\u2026"
                        font.family: Typography.ui
                        font.pixelSize: 11
                        color: Qt.rgba(1, 1, 1, 0.5)
                    }
                }
            }

            Row {
                objectName: "truncationNote"
                visible: root.page.truncationNote.length > 0
                x: 10
                width: parent.width - 20
                spacing: 6
                topPadding: 6
                bottomPadding: 2
                Symbol {
                    name: "magnifyingglass"
                    size: 10
                    weight: "semibold"
                    color: Qt.rgba(1, 1, 1, 0.5)
                }
                Text {
                    width: parent.width - 16
                    text: root.page.truncationNote
                    wrapMode: Text.WordWrap
                    font.family: Typography.ui
                    font.pixelSize: 11
                    color: Qt.rgba(1, 1, 1, 0.5)
                }
            }

            Button {
                objectName: "loadMoreButton"
                visible: root.page.showsLoadMore
                text: root.page.loadMoreBusy ? "Loading more" : "Load more"
                enabled: !root.page.loadMoreBusy
                font.pixelSize: 11
                font.weight: Font.DemiBold
                onClicked: root.page.loadMoreLiked()
            }
        }
    }
}
