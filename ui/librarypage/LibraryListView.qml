import QtQuick
import QtQuick.Controls
import Larkspin

// The library list of the active source: the Up Next entry, the recents, the
// favourites, the Music library, the playlists, the Subsonic artists entry,
// the prompts and the Spotify sections, each row drawn by its kind.
ListView {
    id: root

    required property QtObject page

    clip: true
    spacing: 8
    boundsBehavior: Flickable.StopAtBounds
    model: page.libraryRows

    HoverHandler {
        onHoveredChanged: root.page.setPointerOverList(hovered)
    }

    delegate: Item {
        id: cell
        required property string key
        required property string kind
        required property string text
        required property string style
        required property bool spinner
        required property bool clearButton
        required property int count
        required property string playlistID
        required property string title
        required property string artURL
        required property real thumbScale
        required property string tileSymbol
        required property real tileOpacity
        required property bool active
        required property bool canQueue
        required property bool rowEnabled
        required property real trailing
        required property string buttonSymbol
        required property string buttonHelp
        required property bool showStop
        required property bool controlsEnabled
        required property real controlsOpacity
        required property bool hasControls
        required property bool flashing
        required property string thumbURL
        required property var track

        objectName: "libraryRow_" + kind
        width: ListView.view.width
        height: loader.item ? loader.item.implicitHeight : 0

        Loader {
            id: loader
            width: parent.width
            sourceComponent: {
                switch (cell.kind) {
                case "upNext": return upNextEntry
                case "divider": return divider
                case "header": return heading
                case "text": return textLine
                case "recent": return recentRow
                case "playlist": return playlistRow
                case "artists": return artistsEntry
                case "authorize": return authorizeButton
                case "signIn": return signIn
                case "spotifyBanner": return spotifyBanner
                case "spotifyWaiting": return spotifyWaiting
                case "spotifyConnect": return spotifyConnect
                case "spotifyLocked": return spotifyLocked
                }
                return null
            }
        }

        Component {
            id: upNextEntry
            Item {
                objectName: "upNextEntry"
                implicitHeight: 34
                Row {
                    anchors.fill: parent
                    spacing: 10
                    Rectangle {
                        width: 34
                        height: 34
                        radius: 6
                        color: Qt.rgba(1, 1, 1, nextCover.status === Image.Ready ? 0 : 0.08)
                        clip: true
                        Symbol {
                            anchors.centerIn: parent
                            visible: nextCover.status !== Image.Ready
                            name: "text.line.first.and.arrowtriangle.forward"
                            size: 13
                            weight: "semibold"
                            color: Qt.rgba(1, 1, 1, 0.75)
                        }
                        RowArtwork {
                            id: nextArtwork
                            artURL: root.page.nextArtURL
                        }
                        Image {
                            id: nextCover
                            anchors.fill: parent
                            source: nextArtwork.source
                            fillMode: Image.PreserveAspectCrop
                        }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 34 - 10 - badge.width - 30
                        spacing: 1
                        Text {
                            text: "Up Next"
                            font.family: Typography.ui
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Qt.rgba(1, 1, 1, 0.92)
                        }
                        Text {
                            objectName: "upNextNextTitle"
                            visible: root.page.nextTitle.length > 0
                            width: parent.width
                            text: root.page.nextTitle
                            font.family: Typography.ui
                            font.pixelSize: Math.round(10.5) // pixel sizes are whole
                            font.weight: Font.Medium
                            color: Qt.rgba(1, 1, 1, 0.55)
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Rectangle {
                        id: badge
                        objectName: "upNextCount"
                        width: countText.implicitWidth + 14
                        height: countText.implicitHeight + 4
                        radius: height / 2
                        color: Qt.rgba(1, 1, 1, 0.12)
                        Text {
                            id: countText
                            anchors.centerIn: parent
                            text: String(cell.count)
                            font.family: Typography.rounded
                            font.pixelSize: Math.round(10.5) // pixel sizes are whole
                            font.weight: Font.DemiBold
                            color: Qt.rgba(1, 1, 1, 0.75)
                        }
                    }
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.right"
                        size: 10
                        weight: "semibold"
                        color: Qt.rgba(1, 1, 1, 0.45)
                    }
                }
                TapHandler { onTapped: root.page.openUpNext() }
                PanelHelpTip { text: "Open Up Next" }
            }
        }

        Component {
            id: divider
            Item {
                implicitHeight: 5
                Rectangle {
                    y: 4
                    width: parent.width
                    height: 1
                    color: Qt.rgba(1, 1, 1, 0.3 * 0.35)
                }
            }
        }

        Component {
            id: heading
            Item {
                implicitHeight: 18
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        objectName: "sectionHeading"
                        text: cell.text
                        font.family: Typography.ui
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Qt.rgba(1, 1, 1, 0.7)
                    }
                    BusyIndicator {
                        visible: cell.spinner
                        running: visible
                        width: 12
                        height: 12
                    }
                }
                LibraryHeaderButton {
                    objectName: "clearRecentsButton"
                    visible: cell.clearButton
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "trash"
                    symbolSize: 11
                    symbolOpacity: 0.6
                    help: "Clear recent"
                    onClicked: root.page.clearRecents()
                }
            }
        }

        Component {
            id: textLine
            Text {
                objectName: "libraryText"
                text: cell.text
                topPadding: cell.key === "authorize-text" || cell.key === "sign-in-title" ? 4 : cell.style === "keychain" ? 2 : 0
                leftPadding: cell.style === "keychain" ? 10 : 0
                rightPadding: cell.style === "keychain" ? 10 : 0
                horizontalAlignment: cell.style === "keychain" ? Text.AlignHCenter : Text.AlignLeft
                wrapMode: cell.style === "keychain" || cell.style === "status" ? Text.WordWrap : Text.NoWrap
                elide: wrapMode === Text.NoWrap ? Text.ElideRight : Text.ElideNone
                font.family: Typography.ui
                font.pixelSize: cell.style === "keychain" || cell.style === "status" ? Math.round(10.5) : 11
                font.weight: cell.style === "keychain" || cell.style === "status" ? Font.Medium : Font.DemiBold
                color: Qt.rgba(1, 1, 1, cell.style === "heading" ? 0.7 : cell.style === "status" ? 0.6 : 0.55)
                textFormat: Text.PlainText
            }
        }

        Component {
            id: recentRow
            LibraryTrackRow {
                objectName: "recentRow"
                implicitHeight: 26
                title: cell.title
                artURL: cell.artURL
                thumbURL: cell.thumbURL
                thumbScale: cell.thumbScale
                track: cell.track
                page: root.page
                canQueue: cell.canQueue
                rowEnabled: cell.rowEnabled
                trailing: cell.trailing
                flashing: cell.flashing
                onActivated: root.page.recentClicked(cell.count)
                onQueueRequested: (next) => root.page.recentQueue(cell.count, next)
            }
        }

        Component {
            id: playlistRow
            LibraryPlaylistRow {
                objectName: "playlistRow"
                title: cell.title
                tileSymbol: cell.tileSymbol
                tileOpacity: cell.tileOpacity
                artURL: cell.artURL
                hasControls: cell.hasControls
                buttonSymbol: cell.buttonSymbol
                buttonHelp: cell.buttonHelp
                showStop: cell.showStop
                trailing: cell.trailing
                controlsEnabled: cell.controlsEnabled
                controlsOpacity: cell.controlsOpacity
                onOpened: root.page.openPlaylist(cell.playlistID)
                onControlClicked: root.page.playlistControl(cell.playlistID)
                onExitClicked: root.page.exitPlaylist()
            }
        }

        Component {
            id: artistsEntry
            Item {
                objectName: "artistsEntry"
                implicitHeight: 34
                Row {
                    anchors.fill: parent
                    spacing: 10
                    Rectangle {
                        width: 34
                        height: 34
                        radius: 6
                        color: Qt.rgba(1, 1, 1, 0.08)
                        Symbol {
                            anchors.centerIn: parent
                            name: "music.mic"
                            size: 13
                            weight: "semibold"
                            color: Qt.rgba(1, 1, 1, 0.75)
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Artists"
                        font.family: Typography.ui
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Qt.rgba(1, 1, 1, 0.92)
                    }
                }
                Symbol {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron.right"
                    size: 10
                    weight: "semibold"
                    color: Qt.rgba(1, 1, 1, 0.45)
                }
                TapHandler { onTapped: root.page.openArtists() }
                PanelHelpTip { text: "Browse your library by artist" }
            }
        }

        Component {
            id: authorizeButton
            Item {
                implicitHeight: 28
                Button {
                    objectName: "authorizeButton"
                    text: cell.text
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    highlighted: true
                    onClicked: root.page.authorizeAppleMusic()
                }
            }
        }

        Component {
            id: signIn
            Column {
                spacing: 2
                Row {
                    spacing: 8
                    Button {
                        objectName: "signInButton"
                        text: "Sign in to Google"
                        enabled: !root.page.youtubeLoading
                        highlighted: true
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        onClicked: root.page.signInGoogle()
                    }
                    Button {
                        objectName: "cancelSignInButton"
                        visible: root.page.youtubeLoading
                        text: "Cancel"
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        onClicked: root.page.cancelSignIn()
                    }
                }
                BusyIndicator {
                    visible: root.page.youtubeLoading
                    running: visible
                    width: 12
                    height: 12
                }
            }
        }

        Component {
            id: spotifyBanner
            Rectangle {
                objectName: "spotifyBanner"
                implicitHeight: bannerRow.implicitHeight + 16
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.08)
                Row {
                    id: bannerRow
                    x: 8
                    y: 8
                    width: parent.width - 16
                    spacing: 8
                    Symbol {
                        name: "exclamationmark.arrow.circlepath"
                        size: 12
                        weight: "semibold"
                        color: Qt.rgba(1.0, 0.65, 0.0, 0.9)
                    }
                    Text {
                        width: parent.width - 12 - reconnect.width - 16
                        text: cell.text
                        wrapMode: Text.WordWrap
                        font.family: Typography.ui
                        font.pixelSize: Math.round(10.5) // pixel sizes are whole
                        font.weight: Font.Medium
                        color: Qt.rgba(1, 1, 1, 0.85)
                    }
                    Button {
                        id: reconnect
                        text: "Reconnect"
                        highlighted: true
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        onClicked: root.page.reconnectSpotify()
                    }
                }
            }
        }

        Component {
            id: spotifyWaiting
            Row {
                spacing: 6
                BusyIndicator { width: 12; height: 12; running: true }
                Text {
                    text: cell.text
                    font.family: Typography.ui
                    font.pixelSize: Math.round(10.5) // pixel sizes are whole
                    font.weight: Font.Medium
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
            }
        }

        Component {
            id: spotifyConnect
            Column {
                objectName: "spotifyConnect"
                spacing: 4
                Item {
                    width: parent.width
                    height: openSettings.implicitHeight
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Playlists and Liked Songs"
                        font.family: Typography.ui
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Qt.rgba(1, 1, 1, 0.7)
                    }
                    Button {
                        id: openSettings
                        anchors.right: parent.right
                        text: "Open Settings"
                        font.pixelSize: 11
                        onClicked: root.page.openSettings()
                    }
                }
                Text {
                    width: parent.width
                    text: cell.text
                    wrapMode: Text.WordWrap
                    font.family: Typography.ui
                    font.pixelSize: Math.round(10.5) // pixel sizes are whole
                    font.weight: Font.Medium
                    color: Qt.rgba(1, 1, 1, 0.55)
                    textFormat: Text.PlainText
                }
            }
        }

        Component {
            id: spotifyLocked
            Item {
                implicitHeight: 34
                Row {
                    anchors.fill: parent
                    spacing: 10
                    Rectangle {
                        width: 28
                        height: 28
                        radius: 6
                        anchors.verticalCenter: parent.verticalCenter
                        color: Qt.rgba(1, 1, 1, 0.12)
                        Symbol {
                            anchors.centerIn: parent
                            name: "lock"
                            size: 11
                            weight: "semibold"
                            color: Qt.rgba(1, 1, 1, 0.6)
                        }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 38 - openInSpotify.width - 10
                        spacing: 1
                        Text {
                            width: parent.width
                            text: cell.text
                            elide: Text.ElideRight
                            font.family: Typography.ui
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: Qt.rgba(1, 1, 1, 0.75)
                            textFormat: Text.PlainText
                        }
                        Text {
                            width: parent.width
                            text: "Spotify only shares tracks for playlists you own"
                            elide: Text.ElideRight
                            font.family: Typography.ui
                            font.pixelSize: Math.round(9.5) // pixel sizes are whole
                            font.weight: Font.Medium
                            color: Qt.rgba(1, 1, 1, 0.5)
                        }
                    }
                    Button {
                        id: openInSpotify
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Open in Spotify"
                        font.pixelSize: Math.round(10.5) // pixel sizes are whole
                        font.weight: Font.DemiBold
                        onClicked: root.page.openSpotifyPlaylist(cell.playlistID)
                        PanelHelpTip { text: "Opens this playlist in the Spotify app without switching focus" }
                    }
                }
            }
        }
    }
}
