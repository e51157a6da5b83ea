#pragma once

// A browser bridge with one scripted YouTube tab behind it, on the test's
// clock. The tab acts on the commands it is sent the way a page does (play,
// pause, toggle, next, previous, open an address), acknowledges after a lag,
// and reports its state; a script per command makes it lag, drop the
// acknowledgement, refuse, ignore the command or stay silent.

#include "sources/youtube/YouTubeBridgeLink.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace larkspin::test {

class FakeYouTubeBridge final : public YouTubeBridgeLink {
public:
    struct Sent {
        YouTubeBridgeCommandName name;
        std::optional<YouTubeBridgeCommandParams> params;
        std::optional<Clock::Duration> timeout; // none: sent without waiting
        qint64 atMs = 0;
    };

    // How the tab answers one command.
    struct Reaction {
        bool acknowledge = true;       // false: the acknowledgement never comes
        Clock::Duration ackLag{20};    // after the send
        bool ok = true;
        QString error;                 // with ok false: the page's error text
        bool acts = true;              // the tab carries the command out
        bool ackCarriesState = true;
        // A state report after the acknowledgement; none: no report.
        std::optional<Clock::Duration> reportAfter = Clock::Duration(10);
    };
    using Script = std::function<Reaction(const Sent&)>;

    static constexpr char kFirstVideo[] = "aaaaaaaaaaa";
    static QString watchURL(const QString& videoID);

    explicit FakeYouTubeBridge(Clock& clock);
    ~FakeYouTubeBridge() override;

    // ---- the test's controls
    // Puts a tab on the page `url`, playing or not, and reports it now.
    void openTab(const QString& url, bool playing);
    // The page's own repeat mode, reported from now on; none: it reports none.
    void setPageRepeatMode(std::optional<QString> mode);
    // The tab goes away: no state, no scan finds it.
    void closeTab();
    // Something other than the bridge (the system's remote command, the
    // user in the page) plays or pauses the tab; it reports at once.
    void actOnPage(YouTubeBridgeCommandName name);
    // Why the tab reports: a state request, its player after a command, or
    // the page itself (a click).
    enum class Origin { query, command, page };
    // Reports the tab's current state now (a fresh stamp).
    void report(Origin origin = Origin::query);
    // Publishes `state` as the tab's report as it is (its numbers, its ad),
    // as a page that sends its own reports does.
    void publish(const YouTubeTabState& state);
    // Makes `state` the newest report without announcing it: only a poll
    // finds it.
    void setLastState(const YouTubeTabState& state) { lastState_ = state; }
    // Makes the last report `ageMs` old without a new one.
    void ageLastReport(qint64 ageMs);
    void setScript(Script script) { script_ = std::move(script); }
    void setStatus(Status status) { status_ = std::move(status); }
    void setReady(bool ready) { ready_ = ready; }
    // Answers of the tab scans, in order; the last repeats. Empty: whether a
    // tab is open.
    void setTabScans(std::deque<bool> answers) { tabScans_ = std::move(answers); }
    // How long a state request takes to be answered; none: never.
    void setStateRequestAnswer(std::optional<Clock::Duration> lag) { stateRequestLag_ = lag; }
    void setSafariStandsDown(bool standsDown) { safariStandsDown_ = standsDown; }
    // The browser the tab's reports are said to come from (Chromium unless set).
    void setStateBrowser(YouTubeBrowser browser) { stateBrowser_ = browser; }

    const std::vector<Sent>& sent() const { return sent_; }
    QStringList sentNames() const;
    int stateRequests() const { return stateRequests_; }
    int wakes() const { return wakes_; }
    int creditWakes() const { return creditWakes_; }
    int reconnects() const { return reconnects_; }
    const QStringList& armedCredits() const { return armedCredits_; }
    const QStringList& notedURLs() const { return notedURLs_; }
    // What freshIntendedVideoURL() answers.
    std::optional<QString> intendedVideoURL;
    bool tabPlaying() const { return tab_ && tab_->playing; }
    QString tabURL() const { return tab_ ? tab_->url : QString(); }

    // ---- YouTubeBridgeLink
    std::optional<YouTubeTabState> lastState() const override { return lastState_; }
    std::optional<YouTubePlaybackState> playbackState() const override { return std::nullopt; }
    Status status() const override { return status_; }
    bool hasChromeConnection() const override { return chromeConnected_; }
    bool hasSafariConnection() const override { return false; }
    std::optional<QString> chromeBrowser() const override
    {
        return chromeConnected_ ? std::optional(QStringLiteral("org.chromium.Chromium")) : std::nullopt;
    }
    void setChromeConnected(bool connected) { chromeConnected_ = connected; }
    void sendCommand(YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params) override;
    QCoro::Task<std::optional<YouTubeCommandAck>> sendCommandAwaitAck(
        YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params,
        Clock::Duration timeout) override;
    void requestState() override;
    QCoro::Task<bool> ensureReady(Clock::Duration timeout) override;
    QCoro::Task<bool> probeReady(Clock::Duration timeout) override;
    void reconnectExtensionIfNeeded() override { ++reconnects_; }
    QCoro::Task<bool> hasAnyYouTubeTabOpen(qint64 cacheTTLms) override;
    void wakeYouTubeTab(bool) override { ++wakes_; }
    void wakeYouTubeTabRestoringAutoplayCredit() override { ++creditWakes_; }
    void armCreditWake(const QString& reason) override { armedCredits_ << reason; }
    void noteIntendedVideoURL(const QString& url) override { notedURLs_ << url; }
    std::optional<QString> freshIntendedVideoURL() const override { return intendedVideoURL; }
    void preferBrowser(YouTubeBrowser) override {}
    void clearTargetUUIDHint(const QString&) override {}
    void dumpRecentEvents(const QString&) override {}
    bool safariRecoveryStandsDown() const override { return safariStandsDown_; }
    std::optional<YouTubeBrowser> lastStateSource() const override
    {
        return lastState_ ? std::optional(stateBrowser_) : std::nullopt;
    }
    bool chromeCommandsActive() const override { return chromeConnected_; }
    std::optional<YouTubeBrowser> effectiveIntendedBrowser() const override { return YouTubeBrowser::chrome; }
    void showYouTubeTabForPerson() override { ++tabShows_; }
    int tabShows() const { return tabShows_; }

private:
    struct Tab {
        QString url;
        bool playing = false;
        double currentTime = 0;
        std::optional<QString> repeatMode; // none: the page reports none
    };

    bool act(YouTubeBridgeCommandName name, const std::optional<YouTubeBridgeCommandParams>& params);
    YouTubeTabState snapshot(Origin origin);
    void later(Clock::Duration delay, std::function<void()> fn);
    // A report of the tab, as the bridge's newest and handed on as accepted:
    // the fake's reports come in order.
    void announce(const YouTubeTabState& state);

    Clock& clock_;
    std::stop_source stop_;
    std::vector<Clock::TimerHandle> timers_;
    std::optional<Tab> tab_;
    std::optional<YouTubeTabState> lastState_;
    quint64 acceptedReports_ = 0;
    qint64 seq_ = 0;
    Status status_{true, true, std::nullopt};
    bool ready_ = true;
    std::deque<bool> tabScans_;
    std::optional<Clock::Duration> stateRequestLag_ = Clock::Duration(30);
    bool safariStandsDown_ = true;
    YouTubeBrowser stateBrowser_ = YouTubeBrowser::chrome;
    bool chromeConnected_ = true;
    Script script_;
    std::vector<Sent> sent_;
    int stateRequests_ = 0;
    int wakes_ = 0;
    int creditWakes_ = 0;
    int reconnects_ = 0;
    int tabShows_ = 0;
    QStringList armedCredits_;
    QStringList notedURLs_;
};

} // namespace larkspin::test
