import QtQuick
import QtQuick.Controls
import Larkspin

// The library page: the panel's playlist mode. A header row, the global
// search field while the library list or its results show, and one content
// (the library list, an open playlist, Up Next, the search results or the
// Subsonic browse levels), inset by 12 points with 10 between them. The page
// model decides every row and text; this file places and animates.
Item {
    id: root
    objectName: "libraryPage"

    required property QtObject page

    readonly property string content: page.content

    focus: true
    Keys.onEscapePressed: page.exitCommand()

    Item {
        id: frame
        anchors.fill: parent
        anchors.margins: 12

        // ---- header
        Row {
            id: header
            objectName: "libraryHeader"
            width: parent.width
            height: 20
            spacing: 8

            LibraryHeaderButton {
                objectName: "backButton"
                visible: root.page.backShown
                symbol: "chevron.left"
                symbolOpacity: 0.85
                help: "Back"
                onClicked: root.page.back()
            }
            Text {
                id: headerTitle
                objectName: "pageTitle"
                width: header.width - x - tools.implicitWidth - 8
                anchors.verticalCenter: parent.verticalCenter
                text: root.page.title
                font.family: Typography.ui
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Qt.rgba(1, 1, 1, 0.95)
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Row {
                id: tools
                spacing: 8
                LibraryHeaderButton {
                    objectName: "clearUpNextButton"
                    visible: root.page.clearUpNextShown
                    symbol: "trash"
                    help: "Clear Up Next"
                    onClicked: root.page.clearUpNext()
                }
                LibraryHeaderButton {
                    objectName: "refreshButton"
                    visible: root.page.musicRefreshShown || root.page.youtubeRefreshShown
                    symbol: "arrow.clockwise"
                    help: "Refresh playlists"
                    onClicked: root.page.refreshPlaylists()
                }
                LibraryHeaderButton {
                    objectName: "disconnectYouTubeButton"
                    visible: root.page.youtubeRefreshShown
                    symbol: "rectangle.portrait.and.arrow.right"
                    help: "Disconnect YouTube"
                    Accessible.name: "Disconnect YouTube"
                    onClicked: root.page.disconnectYouTube()
                }
                LibraryHeaderButton {
                    objectName: "pinButton"
                    symbol: root.page.pinSymbol
                    help: root.page.pinHelp
                    onClicked: root.page.togglePin()
                }
                LibraryHeaderButton {
                    objectName: "recentsButton"
                    symbol: root.page.recentSymbol
                    help: root.page.recentHelp
                    onClicked: root.page.toggleRecents()
                }
                LibraryHeaderButton {
                    objectName: "settingsButton"
                    symbol: "gearshape"
                    help: root.page.settingsHelp
                    onClicked: root.page.openSettings()
                    Rectangle {
                        objectName: "updateBadge"
                        visible: root.page.updateAvailable
                        width: 5
                        height: 5
                        radius: 2.5
                        x: parent.width / 2 + 6 + 2 - 2.5
                        y: parent.height / 2 - 6 - 2 - 2.5
                        color: UpdateAccent.badge
                    }
                }
                LibraryHeaderButton {
                    objectName: "closeButton"
                    symbol: "chevron.down"
                    help: "Close playlists"
                    onClicked: root.page.close()
                }
            }
        }

        // ---- the field between header and content
        Rectangle {
            id: searchField
            objectName: "globalSearchField"
            visible: root.page.showsSearchField
            anchors.top: header.bottom
            anchors.topMargin: 10
            width: parent.width
            height: visible ? 28 : 0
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
                    id: globalInput
                    objectName: "globalSearchInput"
                    width: parent.width - 11 - 6 - (spinner.visible ? 18 : 0) - (clearSearch.visible ? 18 : 0)
                    height: parent.height
                    anchors.verticalCenter: parent.verticalCenter
                    background: null
                    padding: 0
                    placeholderText: root.page.searchPlaceholder
                    placeholderTextColor: Qt.rgba(1, 1, 1, 0.45)
                    font.family: Typography.ui
                    font.pixelSize: 12
                    color: Qt.rgba(1, 1, 1, 0.9)
                    text: root.page.globalSearchText
                    onTextEdited: root.page.globalSearchText = text
                    onAccepted: root.page.searchYouTubeOnline()
                }
                BusyIndicator {
                    id: spinner
                    visible: root.page.searchBusy
                    running: visible
                    width: 12
                    height: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
                LibraryHeaderButton {
                    id: clearSearch
                    objectName: "clearSearchButton"
                    visible: root.page.globalSearchText.length > 0
                    width: 14
                    height: 14
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "xmark.circle.fill"
                    symbolSize: 11
                    symbolOpacity: 0.5
                    help: "Clear search"
                    onClicked: root.page.clearGlobalSearch()
                }
            }
        }

        // ---- content
        Item {
            id: contentArea
            anchors.top: searchField.visible ? searchField.bottom : header.bottom
            anchors.topMargin: 10
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            LibraryListView {
                objectName: "libraryList"
                anchors.fill: parent
                visible: root.content === "library"
                page: root.page
            }

            OpenPlaylistView {
                objectName: "openPlaylist"
                anchors.fill: parent
                visible: root.content === "openPlaylist"
                page: root.page
            }

            UpNextView {
                objectName: "upNextPane"
                anchors.fill: parent
                visible: root.content === "upNext"
                page: root.page
            }

            SearchResultsView {
                objectName: "globalSearchPane"
                anchors.fill: parent
                visible: root.content === "globalSearch"
                page: root.page
            }

            SubsonicBrowseView {
                objectName: "subsonicBrowse"
                anchors.fill: parent
                visible: root.content === "subsonicBrowse"
                page: root.page
            }
        }
    }
}
