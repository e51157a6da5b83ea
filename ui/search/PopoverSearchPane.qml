import QtQuick
import QtQuick.Controls
import Larkspin

// The player's search pane: a back button and a search box over the same
// search as the quick-search panel (its own model), the model's message, the
// results and, at the bottom, a now-playing strip. The pane's controller
// handles the keys and the field's focus; the player passes the now-playing
// values and the cover.
Item {
    id: root
    objectName: "searchPane"

    property var model
    // The strip's values; none without a now-playing strip.
    property bool hasNowPlaying: false
    property string nowPlayingTitle
    property string nowPlayingArtist
    property bool isPlaying: false
    property Component cover: null

    signal back()
    signal playPause()

    readonly property bool ownLibraryOnly: model && (model.sourceKey === "subsonic" || model.sourceKey === "localFiles")

    // The source chip's symbol, by the model's source.
    function chipSymbol(key) {
        switch (key) {
        case "appleMusic": return "music.note"
        case "subsonic": return "music.note.house"
        case "spotify": return "waveform.circle"
        case "localFiles": return "folder"
        default: return "play.rectangle"
        }
    }

    Column {
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 0

        // ---- header
        Row {
            id: header
            objectName: "searchPaneHeader"
            x: 8
            width: parent.width - 16
            height: 30
            spacing: 4

            GlyphButton {
                objectName: "searchPaneBack"
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                symbol: "chevron.left"
                size: 12
                weight: "semibold"
                color: Qt.rgba(1, 1, 1, 0.85)
                haloDiameter: 28
                Accessible.name: "Back to the player"
                onClicked: root.back()
                PanelHelpTip { text: "Back to the player" }
            }

            Rectangle {
                id: box
                objectName: "searchPaneBox"
                width: header.width - 24 - header.spacing
                height: 30
                radius: 9
                color: Qt.rgba(1, 1, 1, 0.08)
                border.width: 0.7
                border.color: Qt.rgba(1, 1, 1, 0.14)

                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 4
                    spacing: 6

                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "magnifyingglass"
                        size: 11
                        weight: "semibold"
                        color: Qt.rgba(1, 1, 1, 0.5)
                    }

                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: box.width - 8 - 4 - 11 - 22 - 6 * 2 - (spinner.visible ? 14 + 6 : 0)
                        height: 20
                        TextInput {
                            id: field
                            objectName: "searchPaneField"
                            anchors.fill: parent
                            verticalAlignment: TextInput.AlignVCenter
                            color: "white"
                            selectionColor: Qt.rgba(1, 1, 1, 0.3)
                            font.pixelSize: Math.round(12.5) // pixel sizes are whole
                            clip: true
                            text: root.model ? root.model.query : ""
                            onTextEdited: root.model.query = text
                            // Return reaches the model through the pane's keys.
                        }
                        Text {
                            objectName: "searchPanePlaceholder"
                            anchors.fill: parent
                            verticalAlignment: Text.AlignVCenter
                            visible: field.text === "" && field.preeditText === ""
                            text: root.ownLibraryOnly ? "Search your library" : "Search music"
                            color: Qt.rgba(1, 1, 1, 0.35)
                            font.pixelSize: Math.round(12.5) // pixel sizes are whole
                            textFormat: Text.PlainText
                        }
                    }

                    Item {
                        id: spinner
                        objectName: "searchPaneSpinner"
                        visible: root.model && root.model.isSearching
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        Symbol {
                            anchors.centerIn: parent
                            name: "arrow.triangle.2.circlepath"
                            size: 8
                            color: Qt.rgba(1, 1, 1, 0.6)
                            RotationAnimator on rotation {
                                from: 0; to: 360; duration: 900; loops: Animation.Infinite
                                running: spinner.visible && Window.window && Window.window.visible
                            }
                        }
                    }

                    Rectangle {
                        objectName: "searchPaneSourceChip"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        radius: 6
                        color: Qt.rgba(1, 1, 1, 0.1)
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "Searching " + (root.model ? root.model.sourceName : "")
                        Symbol {
                            anchors.centerIn: parent
                            name: root.chipSymbol(root.model ? root.model.sourceKey : "")
                            size: 11
                            weight: "semibold"
                            color: Qt.rgba(1, 1, 1, 0.85)
                        }
                        PanelHelpTip { text: parent.Accessible.name }
                    }
                }
            }
        }

        QuickSearchMessageRow {
            id: message
            visible: root.model && root.model.hasMessage
            width: parent.width
            height: visible ? implicitHeight : 0
            message: root.model ? root.model.message : ""
            lineLimit: 6
            fixedHeight: false
        }

        QuickSearchResultsList {
            id: results
            objectName: "searchPaneResults"
            x: 2
            width: parent.width - 4
            visible: root.model && root.model.rowCount > 0
            height: visible ? parent.height - header.height - message.height - strip.height : 0
            model: root.model
            showsReturnKey: true
            uppercaseSections: false
        }

        Item {
            // The results' room when there are none: the strip stays at the bottom.
            width: 1
            height: results.visible ? 0 : parent.height - header.height - message.height - strip.height
        }

        Item {
            id: strip
            x: 8
            width: parent.width - 16
            height: root.hasNowPlaying ? 46 : 0
            visible: root.hasNowPlaying

            Rectangle {
                objectName: "searchPaneNowPlaying"
                anchors.fill: parent
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.07)
                border.width: 0.7
                border.color: Qt.rgba(1, 1, 1, 0.1)

                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 9

                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 30
                        height: 30
                        clip: true
                        Accessible.ignored: true
                        Loader {
                            anchors.fill: parent
                            sourceComponent: root.cover
                        }
                    }

                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 30 - 26 - 9 * 2
                        spacing: 1
                        Text {
                            objectName: "searchPaneNowPlayingTitle"
                            width: parent.width
                            text: root.nowPlayingTitle
                            color: "white"
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                        Text {
                            objectName: "searchPaneNowPlayingArtist"
                            visible: root.nowPlayingArtist !== ""
                            width: parent.width
                            text: root.nowPlayingArtist
                            color: Qt.rgba(1, 1, 1, 0.6)
                            font.pixelSize: Math.round(10.5) // pixel sizes are whole
                            font.weight: Font.Medium
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                    }

                    Rectangle {
                        objectName: "searchPanePlayPause"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 26
                        height: 26
                        radius: 13
                        color: Qt.rgba(1, 1, 1, 0.14)
                        scale: playPauseArea.pressed ? 0.92 : 1
                        Accessible.role: Accessible.Button
                        Accessible.name: root.isPlaying ? "Pause" : "Play"
                        Symbol {
                            anchors.centerIn: parent
                            name: root.isPlaying ? "pause.fill" : "play.fill"
                            size: 10
                            weight: "bold"
                            color: Qt.rgba(1, 1, 1, 0.95)
                        }
                        MouseArea {
                            id: playPauseArea
                            anchors.fill: parent
                            onClicked: root.playPause()
                        }
                        PanelHelpTip { text: root.isPlaying ? "Pause" : "Play" }
                    }
                }
            }
        }
    }
}
