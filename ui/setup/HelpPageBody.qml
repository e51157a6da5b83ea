import QtQuick
import Larkspin

// The Help page: support links, the feedback mail, the first-run guide
// again, the version with its update check, and the acknowledgements.
Column {
    id: root

    required property QtObject page

    width: parent ? parent.width : 0
    spacing: 20

    SetupCard {
        width: root.width
        title: "Support"
        SetupStepRow {
            icon: "questionmark.circle"
            title: "Support Guide"
            subtitle: "Setup and YouTube troubleshooting, and answers to common questions."
            SettingsButton { objectName: "supportGuideButton"; text: "Open"; onClicked: root.page.openSupportGuide() }
        }
        SetupStepRow {
            icon: "person.crop.circle.badge.questionmark"
            title: "Contact Us"
            SettingsButton { objectName: "contactButton"; text: root.page.supportAddress; onClicked: root.page.openFeedbackEmail() }
        }
        SetupStepRow {
            icon: "doc.text"
            title: "Privacy Policy"
            SettingsButton { objectName: "privacyButton"; text: "Open"; onClicked: root.page.openPrivacyPolicy() }
        }
        SetupStepRow {
            icon: "sparkles"
            title: "First-Run Setup Guide"
            subtitle: "Replay first-run setup, for any source."
            SettingsButton { objectName: "replayButton"; text: "View"; onClicked: root.page.viewSetupGuide() }
        }
    }

    SetupCard {
        width: root.width
        title: "About"
        SetupStepRow {
            icon: "arrow.triangle.2.circlepath"
            title: "Software update"
            subtitle: root.page.versionSubtitle
            SettingsButton { objectName: "helpCheckForUpdatesButton"; visible: root.page.canCheckForUpdates; text: "Check for Updates…"; onClicked: root.page.checkForUpdates() }
        }
        SetupStepRow {
            icon: "text.badge.checkmark"
            title: "Acknowledgements"
            SettingsButton { objectName: "acknowledgementsButton"; text: "Open"; onClicked: root.page.openAcknowledgements() }
        }
    }
}
