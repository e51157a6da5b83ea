import QtQuick
import Larkspin

// What the Safari setup guide's demo card shows: a miniature Safari (a
// menu-bar row over a toolbar row) above the step's screen: Safari's
// Extensions settings, a YouTube page with the website-access prompt, or
// the card that confirms the connection. Fixed colours, not the setup
// palette. The five pointer targets are items here; targetCentre() answers
// where one is in another item's coordinates while its screen shows.
Item {
    id: root

    property int step: 0
    property bool extensionTicked: false
    property bool youtubeConnected: false
    // The application's icon, "" when its resources carry none: then the
    // drawn note tile and the "music.note.list" symbol stand in.
    property string appIcon
    property string versionLabel
    readonly property string screen: step === 0 ? "extensions" : step === 4 ? "connected" : "browser"
    readonly property string domain: "youtube.com"
    // Bumped when a target or one of its ancestors moves, for the pointer's
    // binding.
    property int layoutRevision: 0
    function bump() { layoutRevision++ }
    property var tracked: []
    function track(item) {
        for (let i = item; i && i !== root; i = i.parent) {
            for (const s of [i.xChanged, i.yChanged, i.widthChanged, i.heightChanged]) {
                s.connect(bump)
                tracked.push(s)
            }
        }
    }
    Component.onCompleted: [checkbox, addressField, toolbarButton, statusPill].forEach(track)
    // Taken apart, the items move: nothing may call back by then.
    Component.onDestruction: {
        for (const s of tracked) {
            s.disconnect(bump)
        }
        tracked = []
    }

    readonly property var targets: [checkbox, addressField, toolbarButton, alwaysAllow, statusPill]
    readonly property var targetScreens: ["extensions", "browser", "browser", "browser", ""]

    function targetCentre(id, item) {
        layoutRevision // re-evaluated when the layout changes
        const target = targets[id]
        const own = targetScreens[id]
        if (!target || target.width <= 0 || (own !== "" && own !== screen) || (id === 3 && step !== 3)) {
            return null
        }
        return target.mapToItem(item, target.width / 2, target.height / 2)
    }

    // The screen area's fills: its bottom corners are the card's (radius
    // 18); `stops` run from the top-leading corner to the bottom-trailing
    // one, or across when not `diagonal`. Painted once per size.
    component AreaFill: Canvas {
        id: fill
        property var stops: []
        property bool diagonal: true
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const w = width, h = height, r = 18
            const g = ctx.createLinearGradient(0, 0, w, diagonal ? h : 0)
            for (const s of stops) {
                g.addColorStop(s[0], s[1])
            }
            ctx.fillStyle = g
            ctx.beginPath()
            ctx.moveTo(0, 0)
            ctx.lineTo(w, 0)
            ctx.lineTo(w, h - r)
            ctx.arcTo(w, h, w - r, h, r)
            ctx.lineTo(r, h)
            ctx.arcTo(0, h, 0, h - r, r)
            ctx.closePath()
            ctx.fill()
        }
    }

    // The symbol before a settings rail label.
    function iconName(label) {
        const icons = {
            General: "gearshape", Tabs: "square.on.square", Search: "magnifyingglass",
            Privacy: "hand.raised", Extensions: "puzzlepiece.extension", Advanced: "gearshape.2",
        }
        return icons[label] || "circle"
    }

    function white(a) { return Qt.rgba(1, 1, 1, a) }
    function black(a) { return Qt.rgba(0, 0, 0, a) }

    // The screen area, under the 62-point chrome.
    Item {
        id: area
        y: 62
        width: root.width
        height: root.height - 62

        // The extensions screen: the settings rail and the extension's page.
        Item {
            id: extensionsScreen
            objectName: "guideScreen-extensions"
            anchors.fill: parent
            opacity: root.screen === "extensions" ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 400; easing: Motion.easeInOut } }

            AreaFill { stops: [[0, Qt.rgba(0.11, 0.12, 0.14, 1)], [1, Qt.rgba(0.11, 0.12, 0.14, 1)]] }
            Rectangle {
                id: rail
                width: 160
                height: parent.height - 18
                color: root.white(0.04)
                Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: root.white(0.08) }
                Column {
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 8
                    Repeater {
                        model: ["General", "Tabs", "Search", "Privacy", "Extensions", "Advanced"]
                        Rectangle {
                            id: railRow
                            required property string modelData
                            readonly property bool selected: modelData === "Extensions"
                            width: parent.width
                            height: 14 + 14
                            radius: 10
                            color: selected ? root.white(0.08) : "transparent"
                            Row {
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                Symbol {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: root.iconName(railRow.modelData)
                                    size: 12
                                    weight: "medium"
                                    color: railRow.selected ? Qt.rgba(0.16, 0.58, 1.0, 1) : root.white(0.66)
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: railRow.modelData
                                    color: railRow.selected ? Qt.rgba(0.16, 0.58, 1.0, 1) : root.white(0.66)
                                    font.family: Typography.ui
                                    font.pixelSize: 11
                                    font.weight: Typography.weight("medium")
                                }
                            }
                        }
                    }
                }
            }
            Column {
                x: 160 + 18
                y: 18
                width: parent.width - 160 - 36
                spacing: 14
                Row {
                    spacing: 12
                    // The extension's tile: its icon, or the symbol.
                    Rectangle {
                        width: 46
                        height: 46
                        radius: 12
                        gradient: Gradient {
                            GradientStop { position: 0; color: Qt.rgba(0.12, 0.14, 0.17, 1) }
                            GradientStop { position: 1; color: Qt.rgba(0.08, 0.09, 0.11, 1) }
                        }
                        Image {
                            objectName: "guideAppIconTile"
                            visible: root.appIcon.length > 0
                            anchors.centerIn: parent
                            width: 28
                            height: 28
                            source: root.appIcon
                            sourceSize: Qt.size(56, 56)
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                            mipmap: true
                        }
                        Symbol {
                            objectName: "guideAppSymbolTile"
                            visible: root.appIcon.length === 0
                            anchors.centerIn: parent
                            name: "music.note.list"
                            size: 20
                            weight: "semibold"
                            color: Qt.rgba(0.44, 0.76, 0.98, 1)
                        }
                    }
                    Column {
                        spacing: 3
                        Text {
                            text: "Larkspin YouTube Control"
                            color: root.white(0.95)
                            font.family: Typography.ui
                            font.pixelSize: 19
                            font.weight: Typography.weight("bold")
                        }
                        Text {
                            objectName: "guideVersionLabel"
                            text: root.versionLabel
                            color: root.white(0.58)
                            font.family: Typography.ui
                            font.pixelSize: 11
                            font.weight: Typography.weight("medium")
                        }
                    }
                }
                Row {
                    spacing: 10
                    // The checkbox, ticked on every step after the first and
                    // on the first once the pointer has clicked it.
                    Rectangle {
                        id: checkbox
                        objectName: "guideCheckbox"
                        readonly property bool checked: root.step !== 0 || root.extensionTicked
                        width: 28
                        height: 28
                        radius: 6
                        color: checked ? Qt.rgba(0.09, 0.45, 0.96, 1) : root.white(0.08)
                        border.width: 0.8
                        border.color: checked ? "transparent" : root.white(0.12)
                        scale: checked ? 1 : 0.96
                        Behavior on scale { NumberAnimation { easing: Motion.spring(0.28, 0.76); duration: Motion.springDuration(0.28, 0.76) } }
                        Behavior on color { ColorAnimation { easing: Motion.spring(0.28, 0.76); duration: Motion.springDuration(0.28, 0.76) } }
                        Symbol {
                            anchors.centerIn: parent
                            name: "checkmark"
                            size: 12
                            weight: "bold"
                            color: root.white(0.96)
                            opacity: checkbox.checked ? 1 : 0
                            scale: checkbox.checked ? 1 : 0.72
                            Behavior on opacity { NumberAnimation { easing: Motion.spring(0.28, 0.76); duration: Motion.springDuration(0.28, 0.76) } }
                            Behavior on scale { NumberAnimation { easing: Motion.spring(0.28, 0.76); duration: Motion.springDuration(0.28, 0.76) } }
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Enable Larkspin YouTube Control"
                        color: root.white(0.88)
                        font.family: Typography.ui
                        font.pixelSize: 13
                        font.weight: Typography.weight("semibold")
                    }
                }
                Rectangle { width: parent.width; height: 1; color: root.white(0.08) }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: "Turn on Larkspin YouTube Control."
                    color: root.white(0.62)
                    font.family: Typography.ui
                    font.pixelSize: 11
                    font.weight: Typography.weight("medium")
                }
            }
        }

        // The YouTube page behind the browser and connected screens.
        Item {
            id: backdrop
            anchors.fill: parent
            opacity: root.screen === "extensions" ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 400; easing: Motion.easeInOut } }
            AreaFill { stops: [[0, Qt.rgba(0.05, 0.12, 0.05, 1)], [1, Qt.rgba(0.24, 0.09, 0.05, 1)]] }
            AreaFill {
                diagonal: false
                stops: [[0, Qt.rgba(0, 0, 0, 0.08)], [0.5, Qt.rgba(1, 0.65, 0, 0.18)], [1, Qt.rgba(0, 0, 0, 0)]]
            }
            Rectangle {
                width: parent.width
                height: 28
                color: root.black(0.18)
                Row {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Repeater {
                        model: 7
                        Rectangle { width: 12; height: 12; radius: 4; color: root.white(0.14) }
                    }
                }
            }
            Rectangle {
                x: 18
                y: 28 + 18
                width: 116
                height: parent.height - 28 - 36
                radius: 10
                color: root.black(0.34)
                Column {
                    x: 16
                    y: 16
                    spacing: 10
                    Repeater {
                        model: 5
                        Rectangle { width: 82; height: 8; radius: 4; color: root.white(0.14) }
                    }
                }
            }
        }

        // The website-access prompt, on its step only.
        Rectangle {
            objectName: "guidePrompt"
            width: 304
            height: promptColumn.height + 36
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -10
            radius: 22
            color: root.black(0.76)
            border.width: 0.8
            border.color: root.white(0.12)
            readonly property bool shown: root.step === 3
            opacity: shown ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 400; easing: Motion.easeInOut } }
            Column {
                id: promptColumn
                x: 18
                y: 18
                width: parent.width - 36
                spacing: 12
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "The extension \"Larkspin YouTube Control\" would like to access " + root.domain + "."
                    color: "white"
                    font.family: Typography.ui
                    font.pixelSize: 13
                    font.weight: Typography.weight("bold")
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "This extension can read and alter the page and browsing history on this website."
                    color: root.white(0.82)
                    font.family: Typography.ui
                    font.pixelSize: 11
                    font.weight: Typography.weight("medium")
                }
                Column {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: ["Allow for One Day", "Always Allow on This Website", "Always Allow on Every Website..."]
                        Rectangle {
                            id: promptAction
                            required property string modelData
                            required property int index
                            readonly property bool emphasized: index === 1 && root.step === 3
                            objectName: index === 1 ? "guideAlwaysAllow" : ""
                            width: parent.width
                            height: actionTitle.height + 16
                            radius: height / 2
                            color: root.white(emphasized ? 0.14 : 0.08)
                            border.width: 1.1
                            border.color: emphasized ? Qt.rgba(0.23, 0.58, 0.98, 1) : "transparent"
                            Component.onCompleted: {
                                if (index === 1) {
                                    root.alwaysAllowItem = promptAction
                                    root.track(promptAction)
                                }
                            }
                            Text {
                                id: actionTitle
                                anchors.centerIn: parent
                                text: promptAction.modelData
                                color: root.white(0.94)
                                font.family: Typography.ui
                                font.pixelSize: 12
                                font.weight: Typography.weight("semibold")
                            }
                        }
                    }
                }
            }
        }

        // The card that confirms the connection.
        Rectangle {
            objectName: "guideConnectedCard"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -8
            width: connectedColumn.width + 52
            height: connectedColumn.height + 40
            radius: 18
            color: root.black(0.72)
            border.width: 0.8
            border.color: root.white(0.12)
            opacity: root.screen === "connected" ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 400; easing: Motion.easeInOut } }
            Column {
                id: connectedColumn
                anchors.centerIn: parent
                spacing: 10
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 52
                    height: 52
                    radius: 26
                    color: Qt.rgba(0.18, 0.72, 0.42, 0.18)
                    // The check in white on the green disc.
                    Rectangle {
                        anchors.centerIn: parent
                        width: 26
                        height: 26
                        radius: 13
                        color: Qt.rgba(0.18, 0.72, 0.42, 1)
                        Symbol { anchors.centerIn: parent; name: "checkmark"; size: 17; weight: "bold"; color: "white" }
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Larkspin Connected"
                    color: root.white(0.95)
                    font.family: Typography.ui
                    font.pixelSize: 14
                    font.weight: Typography.weight("bold")
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Playback controls are live in the mini player."
                    color: root.white(0.70)
                    font.family: Typography.ui
                    font.pixelSize: 11
                    font.weight: Typography.weight("medium")
                }
            }
        }
    }

    property Item alwaysAllowItem: null
    readonly property Item alwaysAllow: alwaysAllowItem

    // The chrome: the menu-bar row over the toolbar row.
    Column {
        width: root.width
        // Menu-bar row, its top corners the card's.
        Item {
            width: root.width
            height: 30
            Rectangle { anchors.fill: parent; radius: 18; color: root.black(0.34) }
            Rectangle { y: 18; width: parent.width; height: 12; color: root.black(0.34) }
            Row {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text {
                    text: "Safari"
                    color: root.white(0.92)
                    font.family: Typography.ui
                    font.pixelSize: 11
                    font.weight: Typography.weight("semibold")
                }
                Repeater {
                    model: ["File", "Edit", "View", "History", "Bookmarks"]
                    Text {
                        required property string modelData
                        text: modelData
                        color: root.white(0.68)
                        font.family: Typography.ui
                        font.pixelSize: 10
                        font.weight: Typography.weight("medium")
                    }
                }
            }
            Rectangle {
                id: statusPill
                objectName: "guideStatusPill"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: pillRow.width + 20
                height: pillRow.height + 10
                radius: height / 2
                color: root.white(0.08)
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 6
                    Symbol { anchors.verticalCenter: parent.verticalCenter; name: "music.note"; size: 10; weight: "semibold"; color: root.white(0.86) }
                    Text {
                        objectName: "guidePillTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.step === 4 || root.youtubeConnected ? "YouTube" : "Larkspin"
                        color: root.white(0.86)
                        font.family: Typography.ui
                        font.pixelSize: 10
                        font.weight: Typography.weight("semibold")
                    }
                    Symbol {
                        objectName: "guidePillGlyph"
                        anchors.verticalCenter: parent.verticalCenter
                        name: root.step >= 3 ? "pause.fill" : "play.fill"
                        size: 7
                        weight: "bold"
                        color: root.white(0.86)
                    }
                }
            }
        }
        // Toolbar row.
        Rectangle {
            width: root.width
            height: 32
            color: root.white(0.03)
            Row {
                x: 14
                width: parent.width - 28
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Symbol { id: back; anchors.verticalCenter: parent.verticalCenter; name: "chevron.left"; size: 10; weight: "medium"; color: root.white(0.62) }
                Symbol { id: forward; anchors.verticalCenter: parent.verticalCenter; name: "chevron.right"; size: 10; weight: "medium"; color: root.white(0.62) }
                // The extension's toolbar button.
                Rectangle {
                    id: toolbarButton
                    objectName: "guideToolbarButton"
                    readonly property bool active: root.step === 2 || root.step === 3
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 24
                    radius: 8
                    color: root.white(active ? 0.12 : 0.07)
                    Image {
                        objectName: "guideToolbarIcon"
                        visible: root.appIcon.length > 0
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        source: root.appIcon
                        sourceSize: Qt.size(32, 32)
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        mipmap: true
                    }
                    Rectangle {
                        objectName: "guideToolbarNoteTile"
                        visible: root.appIcon.length === 0
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        radius: 6
                        color: Qt.rgba(0.1, 0.12, 0.15, 1)
                        Symbol { anchors.centerIn: parent; name: "music.note"; size: 8; weight: "semibold"; color: Qt.rgba(0.45, 0.78, 0.98, 1) }
                    }
                }
                // The address field.
                Rectangle {
                    id: addressField
                    objectName: "guideAddressField"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - back.width - forward.width - toolbarButton.width - 24
                    height: 24
                    radius: 9
                    color: root.white(0.08)
                    Row {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: root.step === 0 ? "gearshape.2.fill" : "play.rectangle.fill"
                            size: 10
                            weight: "semibold"
                            color: root.white(0.86)
                        }
                        Text {
                            objectName: "guideAddressText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.step === 0 ? "Safari Settings" : root.domain
                            color: root.white(0.86)
                            font.family: Typography.ui
                            font.pixelSize: 10
                            font.weight: Typography.weight("semibold")
                        }
                    }
                }
            }
        }
    }
}
