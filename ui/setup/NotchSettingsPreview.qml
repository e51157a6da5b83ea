import QtQuick
import Larkspin

// The Notch page's picture of where the song shows: a slice of the menu bar
// with its clock and the camera notch under it, on the fixed gradient card.
// In the menu-bar state the sample song sits beside the clock and the notch
// is an empty 150-point housing; in the notch state the notch widens to 236
// points with the cover mark and the equaliser, and grows 22 points for the
// lyric line. Changes settle with the spring (a 0.14 s ease under reduce
// motion). One accessible element: the page's sentence.
Item {
    id: root

    required property QtObject page
    property real menuBarHeight: 22

    width: parent ? parent.width : 0
    height: 96
    clip: true
    Accessible.role: Accessible.Graphic
    Accessible.name: page.previewAccessibleText

    Rectangle {
        anchors.fill: parent
        radius: 12
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(0.30, 0.20, 0.40, 1) }
            GradientStop { position: 0.5; color: Qt.rgba(0.56, 0.34, 0.38, 1) }
            GradientStop { position: 1.0; color: Qt.rgba(0.22, 0.18, 0.38, 1) }
        }
    }

    // The menu bar strip: the song (menu-bar state only) just left of the clock.
    Rectangle {
        objectName: "previewStrip"
        width: parent.width
        height: root.menuBarHeight
        color: Qt.rgba(0, 0, 0, 0.28)
        Accessible.ignored: true

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Symbol {
                visible: !root.page.previewInNotch
                anchors.verticalCenter: parent.verticalCenter
                name: "music.note"
                size: 11
                color: Qt.rgba(1, 1, 1, 0.88)
            }
            Text {
                objectName: "previewStripSong"
                visible: !root.page.previewInNotch
                text: "Afterglow Transit"
                color: Qt.rgba(1, 1, 1, 0.88)
                font.family: Typography.ui
                font.pixelSize: 11
                font.weight: Typography.weight("medium")
            }
            Text {
                text: "10:30"
                color: Qt.rgba(1, 1, 1, 0.88)
                font.family: Typography.ui
                font.pixelSize: 11
                font.weight: Typography.weight("medium")
            }
        }
    }

    // The notch: square top corners, 10-point rounded bottom corners.
    Item {
        objectName: "previewNotch"
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.page.previewNotchWidth
        height: root.page.previewNotchHeight
        clip: true
        Accessible.ignored: true

        Behavior on width { NumberAnimation { duration: Motion.settleDuration; easing: Motion.settle } }
        Behavior on height { NumberAnimation { duration: Motion.settleDuration; easing: Motion.settle } }

        Rectangle {
            width: parent.width
            height: parent.height + 10
            y: -10
            radius: 10
            color: "black"
        }

        Item {
            x: 12
            width: parent.width - 24
            height: root.menuBarHeight
            visible: root.page.previewInNotch

            Rectangle {
                objectName: "previewCover"
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                radius: 3
                opacity: root.page.previewShowsArtwork ? 1 : 0
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Qt.rgba(0.95, 0.65, 0.26, 1) }
                    GradientStop { position: 1.0; color: Qt.rgba(0.86, 0.36, 0.52, 1) }
                }
                Behavior on opacity { NumberAnimation { duration: Motion.settleDuration; easing: Motion.settle } }
            }
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                x: 1
                name: "music.note"
                size: 11
                weight: "semibold"
                color: Qt.rgba(1, 1, 1, 0.85)
                opacity: root.page.previewShowsArtwork ? 0 : 1
                Behavior on opacity { NumberAnimation { duration: Motion.settleDuration; easing: Motion.settle } }
            }
            // The equaliser: three 2-point bars, bottoms aligned, in a 12-point box.
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 12
                spacing: 2
                Repeater {
                    model: [6, 10, 7]
                    Rectangle {
                        required property int modelData
                        anchors.bottom: parent.bottom
                        width: 2
                        height: modelData
                        radius: 1
                        color: Qt.rgba(1, 1, 1, 0.8)
                    }
                }
            }
        }

        Text {
            objectName: "previewLyric"
            y: root.menuBarHeight
            width: parent.width
            height: 22
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text: "your hand against the window glass"
            color: Qt.rgba(1, 1, 1, 0.92)
            font.family: Typography.ui
            font.pixelSize: 11
            font.weight: Typography.weight("semibold")
            opacity: root.page.previewShowsLyrics ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Motion.settleDuration; easing: Motion.settle } }
        }
    }

    // The card's hairline.
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }
}
