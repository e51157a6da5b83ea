import QtQuick
import Larkspin

// The settings window's content: the fixed 200-point sidebar of pages beside
// the scrolling page, over a SetupView and the pages' C++ models.
Rectangle {
    id: root

    required property var view
    // The pages' C++ models (by page title, and by name for the pages of
    // SettingsPageBodies).
    property var pageModels: ({})

    objectName: "settingsSplit"
    color: Qt.rgba(0.118, 0.118, 0.125, 1)

    SettingsPageBodies {
        id: bodies
        models: root.pageModels
    }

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
}
