#pragma once

#include "bridge/YouTubeBrowser.h"
#include "core/async/Clock.h"
#include "nowplaying/StatusDisplay.h"
#include "nowplaying/drivers/YouTubeDriverDetail.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class SettingsStore;
class YouTubeCommandConfirmer;
class YouTubeConnection;
class YouTubeTabStateResolver;
class YouTubeTransitionDisplay;

// Plays a chosen YouTube address in a browser tab: the browser's choice, a
// Chromium started in the background when the user allows it and the wait
// for its extension (else back to the other browser), the open without
// focus, its confirmation with one silent wake and retry, and the play that
// follows. It also opens the status buttons' pages and words the Chromium
// status lines.
class YouTubeBrowserLaunch {
public:
    using Run = YouTubeDriverDetail::Run;

    struct ChromeFacts {
        std::optional<QString> launchTarget; // the Chromium browser to start; none installed
        QString browserName;
        bool running = false; // the extension's browser runs
        bool seen = false; // the extension connected within 30 days
    };

    // What the system says of the browsers. Asking walks the desktop entries
    // and PATH, and the status lines ask on every refresh:
    // the answer is kept for systemBrowsersKeptFor.
    struct SystemBrowsers {
        QStringList installedChromium;
        std::optional<QString> defaultBrowser;
    };
    static constexpr Clock::Duration systemBrowsersKeptFor{30'000};

    struct Hooks {
        // How the status buttons reach a browser. Empty members use the
        // YouTube browser routing over the application's defaults.
        std::function<YouTubeBrowser()> currentBrowser;
        std::function<void(const QString& url, YouTubeBrowser browser)> openInBrowser;
        // What the system says of the Chromium browsers, and the background
        // start of one with an address. Empty members ask the system.
        std::function<ChromeFacts()> chromeFacts;
        // Used when chromeFacts is empty; empty: the YouTube browser routing
        // asks the system.
        std::function<SystemBrowsers()> systemBrowsers;
        std::function<void(const QString& bundleID, const QString& url)> launchInBackground;
        // Installs the native-messaging host and its manifests again before
        // a play waits for the Chromium extension: a browser first started
        // after launch has no manifest yet. Empty: nothing is installed.
        std::function<void()> registerChromeHost;
    };

    YouTubeBrowserLaunch(YouTubeConnection& connection, SettingsStore& settings, YouTubeCommandConfirmer& confirmer,
                         YouTubeTabStateResolver& resolver, YouTubeTransitionDisplay& display, Hooks hooks);
    ~YouTubeBrowserLaunch();

    void play(const QString& url);
    // The running open is let go.
    void cancel();

    YouTubeBrowser currentBrowser() const;
    void openInBrowser(const QString& url, YouTubeBrowser browser);
    // The status lines of the Chromium path; none while it has nothing to say.
    std::optional<StatusDisplay> chromeStatus() const;

private:
    enum class ChromeReadiness { ready, blocked, fallbackToSafari };
    QCoro::Task<void> openTask(QString commandURL, std::optional<QString> videoID, bool useChrome,
                               std::shared_ptr<std::stop_source> stop, std::stop_token alive);
    QCoro::Task<ChromeReadiness> ensureChromeForPlay(QString commandURL, std::optional<QString> videoID, Run run);
    // `askRunning` false: the browser is not looked for among the running
    // programs (the status lines ask often).
    ChromeFacts chromeFacts(bool askRunning = true) const;
    const SystemBrowsers& systemBrowsers() const;
    void launchInBackground(const QString& bundleID, const QString& url);

    YouTubeConnection& c_;
    SettingsStore& settings_;
    YouTubeCommandConfirmer& confirmer_;
    YouTubeTabStateResolver& resolver_;
    YouTubeTransitionDisplay& display_;
    Hooks hooks_;
    mutable std::optional<SystemBrowsers> systemBrowsers_;
    mutable qint64 systemBrowsersReadAtMs_ = 0;
    // The running open, the last request (for the duplicate tap) and the
    // last background start.
    std::shared_ptr<std::stop_source> openStop_;
    QString lastOpenRequestVideoID_;
    qint64 lastOpenRequestAtMs_ = 0;
    std::optional<qint64> hiddenTabStartedAtMs_;
};

} // namespace larkspin
