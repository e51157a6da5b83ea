import QtQuick
import Larkspin

// The heart of the playing song (a FavoriteHeart): filled when the song is a
// favourite, dimmed while the heart cannot be used, bouncing on each click.
Item {
    id: root

    property QtObject heart: null
    property bool onCover: false

    readonly property bool usable: heart !== null && heart.enabled
    readonly property bool favorite: heart !== null && heart.isFavorite
    readonly property bool coverStyle: onCover && usable

    implicitHeight: 22

    Rectangle {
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
            objectName: "favoriteSymbol"
            anchors.centerIn: parent
            name: root.favorite ? "heart.fill" : "heart"
            size: 11
            weight: "semibold"
            color: root.coverStyle ? Qt.rgba(1, 1, 1, 1) : Qt.rgba(1, 1, 1, root.favorite ? 0.95 : 0.7)
            bounceTrigger: root.heart ? root.heart.tick : 0
        }

        MouseArea {
            anchors.fill: parent
            enabled: root.usable
            onClicked: root.heart.toggle()
        }

        PanelHelpTip { text: root.heart ? root.heart.help : "" }
    }
}
