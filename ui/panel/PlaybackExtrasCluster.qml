import QtQuick
import Larkspin

// The playback extras beside the panel's glyph buttons: the speed button,
// a compact "1x" or "1.25x" that steps to the next speed on each click. The
// cluster also keeps the playback extras in step: coming on screen and
// becoming visible ask them to refresh for the chosen source. Hidden, it
// fades out and takes no clicks. `extras` is a PlaybackExtrasClusterModel;
// without one the cluster is empty.
Item {
    id: root
    objectName: "playbackExtrasCluster"

    property QtObject extras: null
    property bool isVisible: true
    // When set, the speed button is dimmed, takes no click and explains why.
    property string unavailableHelp: ""

    readonly property bool unavailable: unavailableHelp.length > 0

    implicitWidth: row.implicitWidth
    implicitHeight: 24
    opacity: isVisible ? 1 : 0
    enabled: isVisible

    Behavior on opacity {
        NumberAnimation { duration: Motion.reduceMotion ? 120 : 220; easing: Motion.easeInOut }
    }

    Component.onCompleted: if (extras) extras.clusterShown()
    onIsVisibleChanged: if (isVisible && extras) extras.clusterShown()

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Item {
            id: speedButton
            objectName: "speedButton"
            visible: root.extras !== null && root.extras.showsSpeed
            width: 26
            height: 24
            opacity: root.unavailable ? 0.35 : 1
            readonly property string help: root.unavailable ? root.unavailableHelp
                                                            : root.extras ? root.extras.speedHelp : ""

            // Keeps the white text readable on a light cover.
            BareGlyphShadow {
                anchors.fill: parent

                GlyphButton {
                    anchors.fill: parent
                    text: root.extras ? root.extras.speedLabel : ""
                    textFont.family: Typography.rounded
                    textFont.pixelSize: 10
                    textFont.weight: Typography.weight("bold")
                    color: Qt.rgba(1, 1, 1, 0.95)
                    haloDiameter: 28
                    enabled: !root.unavailable
                    Accessible.role: Accessible.Button
                    Accessible.name: speedButton.help
                    onClicked: root.extras.cycleRate()
                }
            }

            PanelHelpTip { text: speedButton.help }
        }
    }
}
