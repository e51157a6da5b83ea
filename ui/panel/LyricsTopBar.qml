import QtQuick
import Larkspin

// The lyrics pane's top bar: the cover, the title and artist, the desktop
// lyrics button, pin and close. The pane's model decides.
Item {
    id: root

    required property QtObject pane

    implicitHeight: 30

    Row {
        id: row
        anchors.fill: parent
        spacing: 9

        ArtworkView {
            id: cover
            objectName: "lyricsCover"
            anchors.verticalCenter: parent.verticalCenter
            width: 30
            height: 30
            cornerRadius: 7
            artPath: ""
            artURL: root.pane.coverURL
            reloadKey: root.pane.videoID
            animateSwap: true
            fallbackURL: root.pane.thumbURL
            maxRetryAttempts: 5
            clearMarker: "__LARKSPIN_CLEAR_ART__"
            presentsBlurred: false
            fitsContent: false
            trimsLetterbox: false
            tilesWideImages: false
        }

        Column {
            id: titles
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - cover.width - row.spacing - desktopSlot.takenWidth - pin.width - close.width
                   - 2 * row.spacing
            spacing: 1
            clip: true

            MarqueeText {
                objectName: "lyricsTitle"
                width: titles.width
                height: 15
                text: root.pane.songTitle
                font: Marquee.font(12, "semibold", "rounded")
                color: Qt.rgba(1, 1, 1, 0.95)
                speed: 30
                spacing: 26
                startDelay: 0.55
                animated: root.pane.isPlaying
                edgeFade: 0
            }

            Text {
                objectName: "lyricsArtist"
                width: titles.width
                text: root.pane.artistName
                color: Qt.rgba(1, 1, 1, 0.56)
                font.family: Typography.rounded
                font.pixelSize: 10
                font.weight: Typography.weight("medium")
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }

        // The desktop lyrics' button, for every state but absent.
        Item {
            id: desktopSlot
            objectName: "desktopLyricsButtonSlot"
            readonly property real takenWidth: visible ? width + row.spacing : 0
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            opacity: root.pane.showsDesktopButton ? 1 : 0
            visible: opacity > 0
            Behavior on opacity {
                enabled: !Motion.reduceMotion
                NumberAnimation { duration: 200; easing: Motion.easeInOut }
            }

            DesktopLyricsButton {
                objectName: "lyricsDesktopLyricsButton"
                anchors.centerIn: parent
                style: "lyrics"
                buttonState: root.pane.desktopButton
                help: root.pane.desktopButtonHelp
                onActivated: root.pane.toggleDesktopLyrics()
            }
        }

        GlyphButton {
            id: pin
            objectName: "lyricsPinButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            symbol: root.pane.isPinned ? "pin.fill" : "pin"
            size: 10.5
            weight: "semibold"
            color: Qt.rgba(1, 1, 1, 0.78)
            onClicked: root.pane.togglePin()

            PanelHelpTip { text: root.pane.isPinned ? "Unpin panel" : "Pin panel" }
        }

        GlyphButton {
            id: close
            objectName: "lyricsCloseButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            symbol: "chevron.down"
            size: 12
            weight: "semibold"
            color: Qt.rgba(1, 1, 1, 0.82)
            onClicked: root.pane.close()

            PanelHelpTip { text: "Close lyrics" }
        }
    }
}
