import QtQuick
import Larkspin
import Qt5Compat.GraphicalEffects

// The heart of the playing song (a FavoriteHeart): filled when the song is a
// favourite, dimmed while the heart cannot be used, bouncing on each click. A
// green dot marks a heart that writes to the Spotify library's Liked Songs;
// in the Halloween week a liked song's heart glows as a ghost, and each new
// song sets the heart drifting (`driftTrigger`: the song in that week, empty
// otherwise, so it never drifts).
Item {
    id: root

    property QtObject heart: null
    property bool onCover: false
    property string driftTrigger: ""
    property bool reduceMotion: false

    readonly property bool usable: heart !== null && heart.enabled
    readonly property bool favorite: heart !== null && heart.isFavorite
    readonly property bool coverStyle: onCover && usable
    readonly property bool ghostStyle: heart !== null && heart.ghostStyle
    readonly property bool syncsToSpotify: heart !== null && heart.syncsToSpotify
    readonly property color ghostColor: Qt.rgba(0.8, 0.7, 1.0, 1.0)

    implicitHeight: 22

    GhostDrift {
        objectName: "favoriteGhostDrift"
        anchors.fill: parent
        // It fills the button's frame: its content does not size it.
        implicitWidth: 0
        implicitHeight: 0
        trigger: root.driftTrigger
        reduceMotion: root.reduceMotion

        Rectangle {
            id: button
            objectName: "favoriteButton"
            anchors.centerIn: parent
            width: 22
            height: 22
            radius: 11
            color: root.coverStyle ? Qt.rgba(0, 0, 0, 0.32) : Qt.rgba(1, 1, 1, 0.14)
            border.width: root.coverStyle ? 0.8 : 0
            border.color: Qt.rgba(1, 1, 1, 0.35)
            opacity: root.usable ? 1.0 : 0.4
            Behavior on color {
                ColorAnimation { duration: 180; easing: Motion.easeInOut }
            }

            PanelBouncingSymbol {
                id: symbol
                objectName: "favoriteSymbol"
                // The ghost's glow fades in and out with its colour.
                property real glow: root.ghostStyle ? 1 : 0

                anchors.centerIn: parent
                name: root.favorite ? "heart.fill" : "heart"
                size: 11
                weight: "semibold"
                color: root.ghostStyle ? root.ghostColor
                     : root.coverStyle ? Qt.rgba(1, 1, 1, 1) : Qt.rgba(1, 1, 1, root.favorite ? 0.95 : 0.7)
                bounceTrigger: root.heart ? root.heart.tick : 0
                layer.enabled: glow > 0 && Rendering.shaderEffects
                layer.effect: DropShadow {
                    color: Qt.rgba(0.8, 0.7, 1.0, 0.9 * symbol.glow)
                    radius: 5
                    samples: 11
                    horizontalOffset: 0
                    verticalOffset: 0
                }
                Behavior on color {
                    ColorAnimation { duration: 300; easing: Motion.easeInOut }
                }
                Behavior on glow {
                    NumberAnimation { duration: 300; easing: Motion.easeInOut }
                }
            }

            MouseArea {
                anchors.fill: parent
                enabled: root.usable
                onClicked: root.heart.toggle()
            }

            PanelHelpTip { text: root.heart ? root.heart.help : "" }
        }

        // Over the circle, not dimmed with it: the mark reads the same on a heart
        // that cannot be used yet.
        Rectangle {
            objectName: "spotifySyncDot"
            visible: root.syncsToSpotify
            width: 5
            height: 5
            radius: 2.5
            anchors.right: button.right
            anchors.top: button.top
            anchors.rightMargin: -1
            anchors.topMargin: -1
            color: Qt.rgba(0.11, 0.73, 0.33, 0.95)
        }
    }
}
