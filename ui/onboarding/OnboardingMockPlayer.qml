import QtQuick
import Larkspin

// The player in miniature, at its base size (floating 286 × 108, attached
// 260 × 374) and scaled by the caller: glass card, artwork tile with its
// heart bubble, the live song or placeholder bars, a seek line and the
// transport row.
Item {
    id: root

    required property var flow
    property bool attached: false
    property string playGlyph: "pause.fill"
    readonly property var palette: SetupTokens.palette
    readonly property bool live: flow.stage.live

    width: attached ? 260 : 286
    height: attached ? 374 : 108

    Rectangle {
        anchors.fill: parent
        radius: root.attached ? 22 : 26
        color: root.palette.playerTint
        border.width: 1
        border.color: root.palette.playerRim
    }

    Rectangle {
        id: art
        x: root.attached ? 16 : 12
        y: root.attached ? 16 : 12
        width: root.attached ? 228 : 76
        height: width
        radius: root.attached ? 16 : 14
        gradient: Gradient {
            GradientStop { position: 0; color: root.palette.artwork[0] }
            GradientStop { position: 1; color: root.palette.artwork[root.palette.artwork.length - 1] }
        }
        // The live song's cover over the gradient, cropped and rounded by
        // the provider; it fades in and out, keeping the last one while it
        // leaves.
        Image {
            id: cover
            objectName: "mockCover"
            anchors.fill: parent
            property string shown
            readonly property string wanted: root.flow.stage.liveArtwork
            onWantedChanged: if (wanted.length > 0) shown = wanted
            Component.onCompleted: shown = wanted
            source: shown.length > 0 ? shown + "/" + (art.radius / art.width) : ""
            sourceSize: Qt.size(Math.ceil(art.width * 2), Math.ceil(art.width * 2))
            fillMode: Image.Stretch
            smooth: true
            cache: false
            opacity: wanted.length > 0 && status === Image.Ready ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Motion.reduceMotion ? 140 : 200; easing: Motion.easeInOut } }
        }
        Rectangle {
            readonly property real heart: root.attached ? 30 : 22
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 0.24 * heart
            width: heart
            height: heart
            radius: heart / 2
            color: Qt.rgba(0, 0, 0, 0.28)
            Symbol { anchors.centerIn: parent; name: "heart"; size: 0.45 * parent.heart; weight: "semibold"; color: "white" }
        }
    }

    // The title block: the live song's title over its artist, or two
    // placeholder bars; the two cross-fade when the song comes or goes.
    Item {
        id: texts
        objectName: "mockTitleBlock"
        x: root.attached ? 16 : art.x + art.width + 12
        y: root.attached ? art.y + art.height + 14 : 12
        width: root.attached ? 228 : 286 - x - 12 - 60
        height: root.attached ? 27 : 22

        OnboardingPresence {
            objectName: "mockLiveText"
            width: parent.width
            shown: root.live
            motion: "easeInOut"
            duration: 200
            Column {
                width: parent.width
                spacing: root.attached ? 1 : 0
                Text {
                    objectName: "mockLiveTitle"
                    width: parent.width
                    horizontalAlignment: root.attached ? Text.AlignHCenter : Text.AlignLeft
                    text: root.flow.stage.liveTitle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: root.palette.playerInk
                    font.family: Typography.ui
                    font.pixelSize: root.attached ? 14 : 11
                    font.weight: Typography.weight("semibold")
                }
                Text {
                    width: parent.width
                    horizontalAlignment: root.attached ? Text.AlignHCenter : Text.AlignLeft
                    text: root.flow.stage.liveArtist
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: root.palette.playerInkQuiet
                    font.family: Typography.ui
                    font.pixelSize: root.attached ? 11 : 9
                }
            }
        }
        OnboardingPresence {
            objectName: "mockPlaceholder"
            width: parent.width
            shown: !root.live
            motion: "easeInOut"
            duration: 200
            Column {
                y: root.attached ? 0 : 4
                width: parent.width
                spacing: root.attached ? 8 : 4
                Rectangle {
                    anchors.horizontalCenter: root.attached ? parent.horizontalCenter : undefined
                    width: root.attached ? 120 : 96; height: root.attached ? 11 : 8; radius: height / 2
                    color: root.palette.playerInk; opacity: 0.9
                }
                Rectangle {
                    anchors.horizontalCenter: root.attached ? parent.horizontalCenter : undefined
                    width: root.attached ? 84 : 70; height: root.attached ? 8 : 6; radius: height / 2
                    color: root.palette.playerInkQuiet
                }
            }
        }
    }

    // The seek line and the transport row.
    Item {
        x: root.attached ? 16 : texts.x
        y: root.attached ? texts.y + 27 + 16 : 12 + 22 + 5 + 9 + 8
        width: root.attached ? 228 : 286 - x - 12
        height: 3
        Rectangle { anchors.fill: parent; radius: 1.5; color: root.palette.playerDisc }
        Rectangle { width: parent.width * (root.attached ? 0.4 : 0.62); height: 3; radius: 1.5; color: root.palette.playerInk }
    }
    Row {
        objectName: "mockTransport"
        anchors.horizontalCenter: root.attached ? parent.horizontalCenter : undefined
        x: root.attached ? 0 : texts.x + 20
        y: root.attached ? texts.y + 27 + 16 + 3 + 14 : 12 + 22 + 5 + 9 + 8 + 3 + 8
        spacing: root.attached ? 26 : 16
        Symbol { anchors.verticalCenter: parent.verticalCenter; name: "backward.end.fill"; size: root.attached ? 18 : 12; weight: "bold"; color: root.palette.playerInk }
        Rectangle {
            width: root.attached ? 40 : 28
            height: width
            radius: width / 2
            color: root.palette.playerDisc
            Symbol {
                objectName: "mockPlayGlyph"
                anchors.centerIn: parent
                name: root.playGlyph
                size: root.attached ? 17 : 12
                weight: "bold"
                color: root.palette.playerInk
            }
        }
        Symbol { anchors.verticalCenter: parent.verticalCenter; name: "forward.end.fill"; size: root.attached ? 18 : 12; weight: "bold"; color: root.palette.playerInk }
    }
}
