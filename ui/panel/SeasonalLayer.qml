import QtQuick
import Qt5Compat.GraphicalEffects
import Larkspin

// One of the panel's seasonal layers: the decorations PanelSeasons places
// for the layer's size, each moving while the seasons run and replaying its
// one-shot effects when the moment key changes. Takes no pointer events.
Item {
    id: root

    required property QtObject seasons
    // The decorations, as PanelSeasons.backLayer or frontLayer gives them.
    property var placements: []

    Repeater {
        model: root.placements

        Loader {
            required property var modelData
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            sourceComponent: modelData.kind === "snowField" ? snowField
                           : modelData.kind === "goldBurst" ? goldBurst
                           : modelData.kind === "confettiTrickle" ? confettiTrickle
                           : modelData.kind === "fairyLights" ? fairyLights
                           : modelData.kind === "baubleCluster" ? baubleCluster : null
            onLoaded: {
                for (const key in modelData) {
                    if (key in item && ["kind", "x", "y", "width", "height"].indexOf(key) < 0)
                        item[key] = modelData[key]
                }
                item.objectName = "seasonal-" + modelData.kind
            }
        }
    }

    Component {
        id: snowField
        SnowField {
            property bool fadesDown: false
            anchors.fill: parent
            running: root.seasons.running
            layer.enabled: fadesDown && Rendering.shaderEffects
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: root.width
                    height: 58
                    gradient: Gradient {
                        GradientStop { position: 0; color: "white" }
                        GradientStop { position: 1; color: "transparent" }
                    }
                }
            }
        }
    }
    Component {
        id: goldBurst
        GoldBurst {
            anchors.fill: parent
            trigger: root.seasons.momentKey
            running: root.seasons.running
        }
    }
    Component {
        id: confettiTrickle
        ConfettiTrickle {
            anchors.fill: parent
            running: root.seasons.running
        }
    }
    Component {
        id: fairyLights
        FairyLights {
            anchors.fill: parent
            chaseTrigger: root.seasons.momentKey
            running: root.seasons.running
        }
    }
    Component {
        id: baubleCluster
        BaubleCluster {
            anchors.fill: parent
            running: root.seasons.running
        }
    }
}
