import QtQuick
import Larkspin

// The settings window's whole content over a SetupView: the guided first-run
// card while setup is open (and in the replay window), else the fixed
// 200-point sidebar of pages beside the scrolling page.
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

    SettingsPageBodies {
        id: bodies
        models: root.pageModels
    }

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0

    Loader {
        anchors.fill: parent
        sourceComponent: root.view.usesGuidedFlow ? guidedCard : settingsWindow
    }

    Component {
        id: settingsWindow
        Rectangle {
            objectName: "settingsSplit"
            color: Qt.rgba(0.118, 0.118, 0.125, 1)

            SetupSidebar {
                id: sidebar
                width: 200
                height: parent.height
                view: root.view
            }
            Rectangle {
                x: 200
                width: 1
                height: parent.height
                color: Qt.rgba(1, 1, 1, 0.08)
            }
            SetupPage {
                x: 201
                width: parent.width - 201
                height: parent.height
                view: root.view
                pages: Object.assign({
                    "Floating player": root.pageModels["Floating player"] ? floatingPlayerPage : null,
                    "Local files": root.pageModels["Local files"] ? localFilesPage : null,
                    "Server": root.pageModels["Server"] ? serverPage : null,
                }, bodies.map)
            }
        }
    }

    ConfirmDialog {
        confirmer: root.confirmer
    }

    Component {
        id: floatingPlayerPage
        FloatingPlayerSettings { page: root.pageModels["Floating player"] }
    }
    Component {
        id: localFilesPage
        LocalFilesSettings { page: root.pageModels["Local files"] }
    }

    Component {
        id: serverPage
        ServerSettings { page: root.pageModels["Server"] }
    }

    Component {
        id: guidedCard
        SetupGuidedCard {
            view: root.view
            flow: root.onboarding
            translucent: root.translucent
        }
    }
}
