import QtQuick
import QtQuick.Controls
import Larkspin

// The global search's results: the YouTube online button, the message line,
// the section labels and the result rows of the active source.
ListView {
    id: root

    required property QtObject page

    clip: true
    spacing: 8
    topMargin: 2
    bottomMargin: 8
    boundsBehavior: Flickable.StopAtBounds
    model: page.searchRows
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    delegate: Item {
        id: cell
        required property string key
        required property string kind
        required property string text
        required property string title
        required property string artURL
        required property string thumbURL
        required property real thumbScale
        required property bool active
        required property bool canQueue
        required property bool rowEnabled
        required property real trailing
        required property bool saved
        required property bool flashing
        required property var track

        objectName: "searchRow"
        width: ListView.view.width
        height: kind === "message" ? messageText.implicitHeight
              : kind === "label" ? labelText.implicitHeight
              : kind === "youtubeButton" ? 26 : 26

        Button {
            objectName: "youtubeSearchButton"
            visible: cell.kind === "youtubeButton"
            anchors.fill: parent
            enabled: cell.rowEnabled
            font.pixelSize: 11
            font.weight: Font.DemiBold
            text: cell.text
            onClicked: root.page.searchYouTubeOnline()
        }
        Text {
            id: messageText
            objectName: "searchMessage"
            visible: cell.kind === "message"
            width: parent.width - 4
            x: 2
            text: cell.text
            wrapMode: Text.WordWrap
            font.family: Typography.ui
            font.pixelSize: 11
            color: Qt.rgba(1, 1, 1, 0.55)
            textFormat: Text.PlainText
        }
        LibrarySectionLabel {
            id: labelText
            objectName: "searchLabel"
            visible: cell.kind === "label"
            width: parent.width
            text: cell.text
        }
        LibraryTrackRow {
            objectName: "searchResult"
            visible: cell.kind === "result" || cell.kind === "spotifyResult"
            anchors.fill: parent
            title: cell.title
            artURL: visible ? cell.artURL : ""
            thumbURL: cell.thumbURL
            track: visible ? cell.track : null
            page: root.page
            thumbScale: cell.thumbScale
            active: cell.active
            canQueue: cell.canQueue
            rowEnabled: cell.rowEnabled
            trailing: cell.trailing
            flashing: cell.flashing
            onActivated: root.page.searchResultClicked(cell.key)
            onQueueRequested: (next) => root.page.searchResultQueue(cell.key, next)
        }
        Item {
            visible: cell.kind === "spotifyResult"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            Symbol {
                anchors.centerIn: parent
                name: cell.saved ? "heart.fill" : "heart"
                size: 11
                weight: "semibold"
                color: Qt.rgba(1, 1, 1, cell.saved ? 0.95 : 0.6)
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.page.toggleSpotifySaved(cell.key)
            }
            PanelHelpTip {
                text: cell.saved ? "Remove from your Spotify Liked Songs" : "Add to your Spotify Liked Songs"
            }
        }
    }
}
