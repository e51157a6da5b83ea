import QtQuick
import QtQuick.Controls
import Larkspin

// The cover over the artwork while the YouTube tab plays an ad: the dimmed,
// blurred artwork, a ring counting the ad down, whether the song resumes or
// starts after it and, once YouTube offers Skip, the Open YouTube button.
// Everything it says comes from `cover` (AdCountdownCoverModel). Clicks
// anywhere but on the button reach what lies beneath.
Item {
    id: root

    required property QtObject cover
    property string artPath: ""
    property string artURL: ""
    property string fallbackURL: ""
    property string reloadKey: ""
    property bool reduceMotion: Motion.reduceMotion

    readonly property bool hasArt: artPath !== "" || artURL !== "" || fallbackURL !== ""

    Item {
        anchors.fill: parent
        enabled: false
        Accessible.ignored: true

        Rectangle {
            anchors.fill: parent
            color: "black"
        }

        Loader {
            objectName: "adCoverArtwork"
            anchors.fill: parent
            active: root.hasArt
            sourceComponent: ArtworkView {
                artPath: root.artPath
                artURL: root.artURL
                reloadKey: root.reloadKey
                animateSwap: true
                fallbackURL: root.fallbackURL
                maxRetryAttempts: 5
                clearMarker: "__LARKSPIN_CLEAR_ART__"
                presentsBlurred: true
                fitsContent: false
                trimsLetterbox: true
                tilesWideImages: false
            }
        }

        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.46)
        }
    }

    Column {
        id: content
        objectName: "adCoverContent"
        anchors.centerIn: parent
        spacing: 16
        enabled: false
        Accessible.role: Accessible.StaticText
        Accessible.name: root.cover.accessibilityLabel

        Item {
            id: ring
            objectName: "adCoverRing"
            width: 72
            height: 72
            anchors.horizontalCenter: parent.horizontalCenter

            Canvas {
                id: arcs
                objectName: "adCoverArc"
                anchors.fill: parent
                readonly property bool hasProgress: root.cover.hasProgress
                readonly property real progress: root.cover.progress
                onProgressChanged: requestPaint()
                onHasProgressChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const r = (width - 2.5) / 2
                    ctx.lineWidth = 2.5
                    ctx.lineCap = "butt"
                    ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.22)
                    ctx.beginPath()
                    ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
                    ctx.stroke()
                    if (hasProgress && progress > 0) {
                        ctx.lineCap = "round"
                        ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.95)
                        ctx.beginPath()
                        ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * progress)
                        ctx.stroke()
                    }
                }
            }

            Column {
                anchors.centerIn: parent
                width: parent.width - 16
                spacing: 0

                Text {
                    objectName: "adCoverRingLabel"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.cover.ringLabel
                    color: Qt.rgba(1, 1, 1, 0.8)
                    font.family: Typography.rounded
                    font.pixelSize: 10
                    font.weight: Typography.weight("semibold")
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 7
                    elide: Text.ElideNone
                }

                Text {
                    objectName: "adCoverTimeLeft"
                    width: parent.width
                    visible: root.cover.hasTimeLeft
                    horizontalAlignment: Text.AlignHCenter
                    text: root.cover.timeLeft
                    color: "white"
                    font.family: Typography.digits
                    font.pixelSize: 20
                    font.weight: Typography.weight("semibold")
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 14
                }
            }
        }

        Text {
            objectName: "adCoverLine"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 28)
            horizontalAlignment: Text.AlignHCenter
            text: root.cover.coverLine
            color: Qt.rgba(1, 1, 1, 0.92)
            font.family: Typography.rounded
            font.pixelSize: 11
            font.weight: Typography.weight("semibold")
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
        }
    }

    Column {
        id: skipBlock
        objectName: "adCoverSkip"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: content.bottom
        anchors.topMargin: 12
        spacing: 8
        visible: opacity > 0
        opacity: root.cover.hasSkipLine ? 1 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: root.reduceMotion ? 140 : Motion.settleDuration
                easing: root.reduceMotion ? Motion.easeInOut : Motion.settle
            }
        }

        Text {
            objectName: "adCoverSkipLine"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 28)
            horizontalAlignment: Text.AlignHCenter
            text: root.cover.skipLine
            color: Qt.rgba(1, 1, 1, 0.78)
            font.family: Typography.digits
            font.pixelSize: 11
            font.weight: Typography.weight("medium")
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            Accessible.ignored: true
        }

        Rectangle {
            id: openButton
            objectName: "adCoverOpenYouTube"
            anchors.horizontalCenter: parent.horizontalCenter
            width: buttonLabel.implicitWidth + 24
            height: buttonLabel.implicitHeight + 10
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.18)
            border.color: Qt.rgba(1, 1, 1, 0.28)
            border.width: 0.5
            visible: opacity > 0
            opacity: root.cover.offersOpenYouTube ? (press.pressed ? 0.7 : 1) : 0
            Behavior on opacity {
                NumberAnimation {
                    duration: root.reduceMotion ? 140 : Motion.settleDuration
                    easing: root.reduceMotion ? Motion.easeInOut : Motion.settle
                }
            }
            Accessible.role: Accessible.Button
            Accessible.name: "Open YouTube"
            Accessible.description: root.cover.openYouTubeHelp
            Accessible.onPressAction: root.cover.openYouTube()

            Text {
                id: buttonLabel
                anchors.centerIn: parent
                text: "Open YouTube"
                color: "white"
                font.family: Typography.rounded
                font.pixelSize: 11
                font.weight: Typography.weight("semibold")
            }

            MouseArea {
                id: press
                anchors.fill: parent
                enabled: root.cover.offersOpenYouTube
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.cover.openYouTube()
                ToolTip.visible: containsMouse && root.cover.openYouTubeHelp !== ""
                ToolTip.text: root.cover.openYouTubeHelp
            }
        }
    }
}
