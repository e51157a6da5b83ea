#pragma once

#include <QObject>

#include "core/async/TaskSlot.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace larkspin {

class SetupModel;
struct SettingsPageServices;

// The Help page: the website's support, privacy and acknowledgements
// pages, the feedback mail, the first-run guide again, the update check; and
// two small actions other pages and the guided card use: the YouTube setup
// recheck and the Apple Music access button.
class HelpPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString supportAddress READ supportAddress CONSTANT)
    Q_PROPERTY(QString versionSubtitle READ versionSubtitle CONSTANT)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates CONSTANT)
    Q_PROPERTY(bool showMusicAccessHelpPopover READ showMusicAccessHelpPopover NOTIFY changed)
    Q_PROPERTY(QString musicAccessHelpMessage READ musicAccessHelpMessage NOTIFY changed)
public:
    struct Inputs {
        // "1.4 (87)"; and its two parts as the application carries them.
        QString versionText;
        QVariant shortVersion;
        QVariant buildVersion;
        // Opens the first-run guide in its own window.
        std::function<void()> replayGuide;
    };

    HelpPage(SetupModel& model, const SettingsPageServices& services, Inputs inputs, QObject* parent = nullptr);
    ~HelpPage() override;

    QString supportAddress() const;
    QString versionSubtitle() const;
    bool showMusicAccessHelpPopover() const { return showMusicAccessHelp_; }
    bool canCheckForUpdates() const;
    QString musicAccessHelpMessage() const { return musicAccessHelpMessage_; }

    Q_INVOKABLE void openSupportGuide();
    Q_INVOKABLE void openFeedbackEmail();
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void viewSetupGuide();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void openAcknowledgements();
    // Clears the bridge's rate memos, re-reads the extension, probes the
    // bridge and refreshes the status; returns at once.
    Q_INVOKABLE void recheckYouTubeSetup();
    Q_INVOKABLE void handleMusicAccessAction();

signals:
    void changed();

private:
    void openWebsitePage(const QString& path);

    SetupModel& model_;
    const SettingsPageServices& services_;
    Inputs inputs_;
    bool showMusicAccessHelp_ = false;
    QString musicAccessHelpMessage_;
    TaskSlot recheck_;
};

} // namespace larkspin
