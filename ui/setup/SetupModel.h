#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include "core/async/Clock.h"
#include "platform/MusicPermissions.h"
#include "ui/setup/SetupBridge.h"
#include "ui/setup/SetupTypes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <stop_token>

namespace larkspin {

class FileRevealer;
class SettingsStore;
class SystemSettingsOpener;

// How far the system is set up, for the settings window and onboarding:
// install location, the music permissions, the browser extension and the
// YouTube connection, the Chromium browsers, and where the settings window
// should open. It re-reads on demand and, while the settings window is open,
// every 1.2 s on the injected clock. Facts are gathered into one snapshot;
// `changed` is emitted only when a refresh changed it, so an idle window
// costs no redraws. Main thread.
class SetupModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAppInstalled READ isAppInstalled NOTIFY changed)
    Q_PROPERTY(bool musicAccessGranted READ musicAccessGranted NOTIFY changed)
    Q_PROPERTY(QString musicAccessStatusText READ musicAccessStatusText NOTIFY changed)
    Q_PROPERTY(bool musicAutomationGranted READ musicAutomationGranted NOTIFY changed)
    Q_PROPERTY(QString musicAutomationStatusText READ musicAutomationStatusText NOTIFY changed)
    Q_PROPERTY(bool safariExtensionEnabled READ safariExtensionEnabled NOTIFY changed)
    Q_PROPERTY(QString safariExtensionError READ safariExtensionErrorText NOTIFY changed)
    Q_PROPERTY(bool youtubeConnected READ youtubeConnected NOTIFY changed)
    Q_PROPERTY(QString youtubeLastTabURL READ youtubeLastTabURL NOTIFY changed)
    Q_PROPERTY(QString youtubeLastVideoID READ youtubeLastVideoID NOTIFY changed)
    Q_PROPERTY(QString youtubeLastUpdateAt READ youtubeLastUpdateAt NOTIFY changed)
    Q_PROPERTY(QString youtubeExtensionVersion READ youtubeExtensionVersion NOTIFY changed)
    Q_PROPERTY(bool chromeExtensionSeen READ chromeExtensionSeen NOTIFY changed)
    Q_PROPERTY(bool chromeTabConnected READ chromeTabConnected NOTIFY changed)
    Q_PROPERTY(bool chromiumInstalled READ chromiumInstalled NOTIFY changed)
    Q_PROPERTY(bool chromiumIsDefault READ chromiumIsDefault NOTIFY changed)
    Q_PROPERTY(QString youtubeChromeOffer READ youtubeChromeOfferName NOTIFY changed)
    Q_PROPERTY(QString useChromeLabel READ useChromeLabel NOTIFY changed)
    Q_PROPERTY(bool autoRefreshing READ isAutoRefreshing NOTIFY autoRefreshingChanged)
    Q_PROPERTY(bool musicAppInstalled READ musicAppInstalled CONSTANT)
    Q_PROPERTY(bool canOpenSystemSettings READ canOpenSystemSettings CONSTANT)

public:
    // The published facts, compared as a whole.
    struct Snapshot {
        bool isAppInstalled = false;
        bool musicAccessGranted = false;
        QString musicAccessStatusText = QStringLiteral("Not granted");
        bool musicAutomationGranted = false;
        QString musicAutomationStatusText = QStringLiteral("Required for Music.app controls");
        bool safariExtensionEnabled = false;
        std::optional<QString> safariExtensionError;
        bool youtubeConnected = false;
        // The bridge cannot listen for the browsers: why.
        std::optional<QString> browserLinkTrouble;
        QString youtubeLastTabURL = QStringLiteral("—");
        QString youtubeLastVideoID = QStringLiteral("—");
        QString youtubeLastUpdateAt = QStringLiteral("—");
        QString youtubeExtensionVersion = QStringLiteral("Unknown");
        YouTubeOnboardingState youtubeOnboardingState;
        bool chromeExtensionSeen = false;
        bool chromeTabConnected = false;
        bool chromiumInstalled = false;
        bool chromiumIsDefault = false;
        std::optional<QString> useChromeTarget;
        bool operator==(const Snapshot&) const = default;
    };

    struct Services {
        SettingsStore& settings;
        Clock& clock;
        SetupBridge& bridge;
        MusicPermissions& music;
        SystemSettingsOpener& opener;
        FileRevealer& revealer;
        // Whether the application runs from where it belongs.
        std::function<bool()> isAppInstalled;
        // The application's own file, for reveal.
        QString applicationPath;
        // Opens the player panel.
        std::function<void()> launchPanel;
        // Has the now-playing coordinator run its own automation prompt.
        std::function<void()> requestAutomation;
        // Opens a web address in the Chromium browser.
        std::function<void(const QString& url)> openInChrome;
        std::function<void(const QString& message, const QString& category)> log;
        // The Music app is on this system; without it every page takes its
        // not-installed road and the Music permissions are never asked.
        bool musicAppInstalled = false;
    };

    static constexpr Clock::Duration refreshInterval{1200};

    explicit SetupModel(Services services, QObject* parent = nullptr);
    ~SetupModel() override;

    const Snapshot& snapshot() const { return snapshot_; }
    bool isAppInstalled() const { return snapshot_.isAppInstalled; }
    bool musicAccessGranted() const { return snapshot_.musicAccessGranted; }
    QString musicAccessStatusText() const { return snapshot_.musicAccessStatusText; }
    bool musicAutomationGranted() const { return snapshot_.musicAutomationGranted; }
    QString musicAutomationStatusText() const { return snapshot_.musicAutomationStatusText; }
    bool safariExtensionEnabled() const { return snapshot_.safariExtensionEnabled; }
    std::optional<QString> safariExtensionError() const { return snapshot_.safariExtensionError; }
    QString safariExtensionErrorText() const { return snapshot_.safariExtensionError.value_or(QString()); }
    bool youtubeConnected() const { return snapshot_.youtubeConnected; }
    const std::optional<QString>& browserLinkTrouble() const { return snapshot_.browserLinkTrouble; }
    QString youtubeLastTabURL() const { return snapshot_.youtubeLastTabURL; }
    QString youtubeLastVideoID() const { return snapshot_.youtubeLastVideoID; }
    QString youtubeLastUpdateAt() const { return snapshot_.youtubeLastUpdateAt; }
    QString youtubeExtensionVersion() const { return snapshot_.youtubeExtensionVersion; }
    const YouTubeOnboardingState& youtubeOnboardingState() const { return snapshot_.youtubeOnboardingState; }
    bool chromeExtensionSeen() const { return snapshot_.chromeExtensionSeen; }
    bool chromeTabConnected() const { return snapshot_.chromeTabConnected; }
    bool chromiumInstalled() const { return snapshot_.chromiumInstalled; }
    bool chromiumIsDefault() const { return snapshot_.chromiumIsDefault; }
    ChromeUIPolicy::ChromeOffer youtubeChromeOffer() const;
    QString youtubeChromeOfferName() const;
    QString useChromeLabel() const;
    std::optional<MusicAutomationStatus> lastAutomationStatus() const { return lastAutomationStatus_; }
    bool musicAppInstalled() const { return services_.musicAppInstalled; }
    // The system has settings panes to open (privacy, automation).
    bool canOpenSystemSettings() const;

    SetupStartSection startSectionPreference() const { return startSection_; }
    void setStartSectionPreference(SetupStartSection section);

    // Re-reads everything: the music permissions and install location at
    // once, the bridge part in a coroutine that finishes later.
    Q_INVOKABLE void refreshStatus();
    void startAutoRefresh(Clock::Duration interval = refreshInterval);
    void stopAutoRefresh();
    bool isAutoRefreshing() const { return autoRefreshing_; }

    Q_INVOKABLE void chooseYouTubeBrowser(const QString& browser);
    Q_INVOKABLE void requestAutomationPermissionPrompt();
    // The help sentence for the user, or empty when all is well.
    Q_INVOKABLE QString requestMusicAccess();
    Q_INVOKABLE void openMusicPrivacySettings();
    Q_INVOKABLE void openAutomationPermissions();
    Q_INVOKABLE void revealLarkspinInFinder();
    Q_INVOKABLE void openYouTubeInChrome();
    // The companion extension's store listing, in the Chromium browser; none
    // when the build's extension identifier gives no listing.
    bool hasChromeExtensionListing() const;
    Q_INVOKABLE void openChromeExtensionListing();
    Q_INVOKABLE void launchPanel();

    // The memos of the bridge's rate limits (seconds since 1970; 0: never);
    // the recheck buttons clear them.
    void clearBridgeMemos();
    // The recheck buttons: clears the memos, re-reads the extension, probes
    // the bridge (0.8 s) and refreshes, so two rechecks in a row both probe.
    static constexpr Clock::Duration recheckProbeTimeout{800};
    QCoro::Task<> recheckYouTubeSetup(std::stop_token stop);

signals:
    void changed();
    void startSectionPreferenceChanged();
    void autoRefreshingChanged();

private:
    QCoro::Task<> refreshBridge(std::stop_token stop);
    void refreshMusicAccess(Snapshot& next);
    void refreshChromiumFacts(Snapshot& next);
    void publish(const Snapshot& next);
    void scheduleTick();
    QString formatTimestamp(std::int64_t ms) const;

    Services services_;
    Snapshot snapshot_;
    SetupStartSection startSection_ = SetupStartSection::automatic;
    std::optional<MusicAutomationStatus> lastAutomationStatus_;
    double lastExtensionStateRefreshAt_ = 0;
    double lastHandshakeProbeAt_ = 0;
    bool lastHandshakeReady_ = false;
    bool autoRefreshing_ = false;
    Clock::Duration interval_ = refreshInterval;
    Clock::TimerHandle tick_;
    Clock::TimerHandle followUp_;
    std::stop_source lifetime_;
};

} // namespace larkspin
