import QtQuick
import Larkspin

// The settings window's whole content over a SetupView: the guided first-run
// card while setup is open (and in the replay window), else the settings
// pages (SettingsSplit).
Item {
    id: root

    required property var view
    required property bool guided
    // The pages' C++ models (by page title, and by name for the pages of
    // SettingsPageBodies), and the window's question dialog.
    property var pageModels: ({})
    property QtObject confirmer: null
    // The first-run guide's state, for the guided card.
    property QtObject onboarding: null
    // Whether the window system blurs what lies behind the guided card.
    property bool translucent: false

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0

    // Each kind loads by name when it shows, so a window loads the QML of
    // its own kind only: the card's pages and the settings pages are each
    // many files, and loading the other kind too cost either window's first
    // frame.
    Loader {
        id: content
        anchors.fill: parent
        readonly property bool showsCard: root.view.usesGuidedFlow
        onShowsCardChanged: load()
        Component.onCompleted: load()
        function load() {
            if (showsCard) {
                setSource("SetupGuidedCard.qml", { view: root.view, flow: root.onboarding, translucent: root.translucent })
            } else {
                setSource("SettingsSplit.qml", { view: root.view, pageModels: root.pageModels })
            }
        }
    }

    ConfirmDialog {
        confirmer: root.confirmer
    }
}
