#pragma once

#include "bridge/wire/YouTubeBridgeMessage.h"
#include "core/async/Clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace larkspin {

class SafariExtensionMessenger;

// Safari itself: the tab scan, the tab wakes and the one-time reload of tabs
// running a stale page script. Main thread.
class YouTubeSafariSide : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString& line)> log;
        // An entry of the bridge's recent-event log.
        std::function<void(const QString& event)> event;
        // Safari's recovery stands down while Chromium plays YouTube.
        std::function<bool()> standsDown;
    };

    YouTubeSafariSide(Clock& clock, SafariExtensionMessenger& messenger, Hooks hooks);
    ~YouTubeSafariSide() override;

    bool isRunning() const;
    void openApp();
    // Safari is on this system: its extension can be nudged into dialling
    // the bridge. The stand-in answers nothing, so no relay is ever summoned.
    bool onSystem() const;
    // True, false, or none when the walk did not finish within 1.5 s.
    QCoro::Task<std::optional<bool>> scanForYouTubeTabs();

    void wakeYouTubeTab(bool userInitiated);
    void wakeYouTubeTabRestoringAutoplayCredit();
    void armCreditWake(const QString& reason);
    void noteIntendedVideoURL(const QString& url);
    std::optional<QString> freshIntendedVideoURL() const;
    void reloadAllYouTubeTabs();
    // A page script older than the oldest that works reloads the tabs once,
    // after the followed tab stops playing.
    void reloadStaleTabsIfNeeded(std::optional<qint64> reportedVersion, bool followedTabPlaying);

private:
    void log(const QString& line) const { hooks_.log(line); }

    Clock& clock_;
    SafariExtensionMessenger* messenger_ = nullptr;
    Hooks hooks_;
    qint64 lastFocusWakeAtMs_ = 0;
    static constexpr qint64 kFocusWakeCooldownMs = 8000;
    qint64 lastAutoplayCreditWakeAtMs_ = 0;
    qint64 creditWakeArmedAtMs_ = 0;
    QString intendedVideoURL_;
    qint64 intendedVideoAtMs_ = 0;
    bool didReloadStaleContentScript_ = false;
    bool didLogDeferredStaleReload_ = false;
    Clock::TimerHandle staleReload_;
};

} // namespace larkspin
