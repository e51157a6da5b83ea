/*
 * Gathers setup facts from the music permissions, the browser bridge and the system into one
 * Snapshot, and turns page actions into calls on the injected services. refreshStatus() publishes
 * what it can read at once, then starts refreshBridge(), a coroutine that publishes the rest after
 * its waits. Both fill a copy of the current snapshot and hand it to publish(). Timer ticks,
 * browser link changes, the automation prompt and the recheck lead back to refreshStatus(), while
 * the memo fields limit how often overlapping refreshes reach the bridge.
 */
#include "ui/setup/SetupModel.h"

#include "bridge/ChromeExtensionIdentity.h"
#include "bridge/YouTubeBrowserPolicy.h"
#include "platform/FileRevealer.h"
#include "platform/SystemSettingsOpener.h"
#include "settings/SettingsStore.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

namespace larkspin {

namespace {

using namespace std::chrono_literals;

constexpr double extensionStateEverySeconds = 5;
constexpr double probeEverySeconds = 8;
constexpr Clock::Duration probeTimeout = 1500ms;
constexpr std::int64_t tabOpenCacheMs = 2500;
constexpr Clock::Duration promptFollowUp = 600ms;

} // namespace

SetupModel::SetupModel(Services services, QObject* parent) : QObject(parent), services_(std::move(services))
{
    // The first snapshot is stored without publish(), as nothing can be connected to changed()
    // yet. The Chromium facts are read here too, so they are there before the first bridge refresh
    // finishes.
    Snapshot first;
    first.isAppInstalled = services_.isAppInstalled ? services_.isAppInstalled() : false;
    refreshChromiumFacts(first);
    snapshot_ = first;
    connect(&services_.bridge, &SetupBridge::chromeLinkChanged, this, [this] {
        if (autoRefreshing_) {
            refreshStatus();
        }
    });
    // The Chrome offer reads the stored browser preference.
    connect(&services_.settings, &SettingsStore::youtubeBrowserPreferenceChanged, this, &SetupModel::changed);
    refreshStatus();
}

SetupModel::~SetupModel()
{
    // A bridge coroutine may still be waiting. Its copy of the token outlives the model and tells
    // it to return before it touches a member again.
    lifetime_.request_stop();
}

ChromeUIPolicy::ChromeOffer SetupModel::youtubeChromeOffer() const
{
    return SetupModelPolicy::chromeOffer(snapshot_.chromiumInstalled, snapshot_.chromiumIsDefault,
                                         snapshot_.chromeExtensionSeen,
                                         services_.settings.youtubeBrowserPreference());
}

QString SetupModel::youtubeChromeOfferName() const
{
    switch (youtubeChromeOffer()) {
    // The switch has no default label; choice breaks out to the last return, so every path gives a
    // name.
    case ChromeUIPolicy::ChromeOffer::none:
        return QStringLiteral("none");
    case ChromeUIPolicy::ChromeOffer::offer:
        return QStringLiteral("offer");
    case ChromeUIPolicy::ChromeOffer::choice:
        break;
    }
    return QStringLiteral("choice");
}

QString SetupModel::useChromeLabel() const
{
    return SetupModelPolicy::useChromeLabel(snapshot_.useChromeTarget);
}

void SetupModel::setStartSectionPreference(SetupStartSection section)
{
    // Every request is a change, also for the same page: the window frame
    // resets the request to `automatic` once it has acted on it.
    startSection_ = section;
    emit startSectionPreferenceChanged();
}

void SetupModel::refreshStatus()
{
    Snapshot next = snapshot_;
    // These facts need no wait, so they are published before the bridge is asked and a slow
    // browser does not hold them back.
    refreshMusicAccess(next);
    next.isAppInstalled = services_.isAppInstalled ? services_.isAppInstalled() : false;
    publish(next);
    // Refreshes may overlap; the memos below keep the costly bridge calls rare.
    [](SetupModel* self, std::stop_token stop) -> QCoro::Task<> { co_await self->refreshBridge(stop); }(
        this, lifetime_.get_token());
}

QCoro::Task<> SetupModel::refreshBridge(std::stop_token stop)
{
    SetupBridge& bridge = services_.bridge;
    // One time serves both limits below, in seconds since 1970 to match the memos. A memo of 0
    // therefore always counts as overdue.
    const double now = static_cast<double>(services_.clock.nowMs()) / 1000.0;
    if (now - lastExtensionStateRefreshAt_ > extensionStateEverySeconds) {
        // Noted before the wait, so overlapping refreshes do not repeat it.
        lastExtensionStateRefreshAt_ = now;
        co_await bridge.refreshExtensionEnabledState();
        if (stop.stop_requested()) {
            co_return;
        }
    }
    SetupBridge::Facts facts = bridge.facts();
    // The probe is worth its wait only when something hints at a live extension. Between probes
    // the last answer in lastHandshakeReady_ stands in.
    if (facts.status.connected || facts.status.ready || facts.status.extensionEnabled) {
        if (now - lastHandshakeProbeAt_ > probeEverySeconds) {
            lastHandshakeProbeAt_ = now;
            const bool ready = co_await bridge.probeReady(probeTimeout);
            if (stop.stop_requested()) {
                co_return;
            }
            lastHandshakeReady_ = ready;
            // The bridge may have moved on during the probe, so the facts are taken again before
            // anything is derived from them.
            facts = bridge.facts();
        }
    } else {
        // Without this, an old ready answer would still count when the extension comes back within
        // the 8 s limit.
        lastHandshakeReady_ = false;
    }

    // True only when Chrome is the sole connection; with both browsers connected it is false.
    const bool chromeOnly = !facts.hasSafariConnection && facts.hasChromeConnection;
    const bool enabled = SetupModelPolicy::safariExtensionEnabled(facts.status, chromeOnly, lastHandshakeReady_);
    const std::optional<QString> error =
        SetupModelPolicy::safariExtensionError(enabled, facts.status, lastHandshakeReady_);
    // Read afresh, since the waits above may have taken seconds and the age of the last state is
    // judged against this time.
    const std::int64_t nowMs = services_.clock.nowMs();
    const bool connected = SetupModelPolicy::isLive(facts.lastStateUpdatedAtMs, nowMs);
    const bool link = SetupModelPolicy::safariLink(facts.lastStateUpdatedAtMs, nowMs, facts.lastStateFromChrome,
                                                   facts.safariTabReporting);
    // While Chrome is active the reported Safari tab is taken as the answer; otherwise the bridge
    // is asked, which may mean another wait.
    bool tabOpen = facts.safariTabReporting;
    if (!facts.isChromeActive) {
        tabOpen = co_await bridge.hasAnyYouTubeTabOpen(tabOpenCacheMs);
        if (stop.stop_requested()) {
            co_return;
        }
    }

    // Copied only after the last wait. A copy taken earlier would write back old music or install
    // facts over those a newer refresh has published meanwhile.
    Snapshot next = snapshot_;
    next.safariExtensionEnabled = enabled;
    next.safariExtensionError = error;
    const auto orDash = [](const QString& text) { return text.isEmpty() ? QStringLiteral("—") : text; };
    next.youtubeExtensionVersion = facts.diagnostics.extensionVersion;
    next.youtubeLastTabURL = orDash(facts.diagnostics.lastTabURL);
    next.youtubeLastVideoID = orDash(facts.diagnostics.lastVideoID);
    next.youtubeLastUpdateAt = formatTimestamp(facts.diagnostics.lastUpdateAtMs);
    next.youtubeConnected = connected;
    next.browserLinkTrouble = facts.listenerTrouble;
    refreshChromiumFacts(next);
    next.chromeExtensionSeen = facts.hasChromeConnection || facts.chromeExtensionSeenRecently;
    next.chromeTabConnected = facts.chromeTabReporting;
    // Uses the install fact from the latest snapshot; the bridge part does not read it again.
    next.youtubeOnboardingState =
        SetupModelPolicy::onboardingState(next.isAppInstalled, enabled, tabOpen, link, error);
    publish(next);
}

void SetupModel::refreshMusicAccess(Snapshot& next)
{
    const bool granted = services_.music.musicAccessStatus() == MusicAccessStatus::authorized;
    next.musicAccessGranted = granted;
    next.musicAccessStatusText = SetupModelPolicy::musicAccessStatusText(granted);
    const MusicAutomationStatus automation = services_.music.automationStatus();
    // Kept outside the snapshot, so it is updated even when publish() finds nothing new to
    // announce.
    lastAutomationStatus_ = automation;
    next.musicAutomationGranted = automation.kind == MusicAutomationStatus::Kind::granted;
    next.musicAutomationStatusText = SetupModelPolicy::automationStatusText(automation, granted);
}

void SetupModel::refreshChromiumFacts(Snapshot& next)
{
    const SetupBridge::Browsers browsers = services_.bridge.browsers();
    next.chromiumInstalled = !browsers.installedChromium.isEmpty();
    // With no known default browser this is false, and the list is not searched.
    next.chromiumIsDefault =
        browsers.systemDefault && YouTubeBrowserPolicy::chromiumBundleIDs().contains(*browsers.systemDefault);
    next.useChromeTarget = SetupModelPolicy::useChromeTarget(services_.bridge.extensionBrowser(),
                                                             browsers.systemDefault, browsers.installedChromium);
}

void SetupModel::publish(const Snapshot& next)
{
    // The snapshot is stored before the signal, so a handler that reads the properties gets the
    // new values.
    if (next == snapshot_) {
        return;
    }
    snapshot_ = next;
    emit changed();
}

void SetupModel::startAutoRefresh(Clock::Duration interval)
{
    // A call while already running takes over the new interval and refreshes again, but does not
    // repeat autoRefreshingChanged.
    interval_ = interval;
    if (!autoRefreshing_) {
        autoRefreshing_ = true;
        emit autoRefreshingChanged();
    }
    scheduleTick();
    refreshStatus();
}

void SetupModel::stopAutoRefresh()
{
    // Ends the ticks only. A bridge read already under way, or the follow-up after an automation
    // prompt, can still publish.
    tick_.cancel();
    if (autoRefreshing_) {
        autoRefreshing_ = false;
        emit autoRefreshingChanged();
    }
}

void SetupModel::scheduleTick()
{
    tick_ = services_.clock.after(interval_, [this] {
        // Each tick arms the next with the interval_ of that moment, so the chain runs until
        // stopAutoRefresh() cancels it.
        scheduleTick();
        refreshStatus();
    });
}

void SetupModel::chooseYouTubeBrowser(const QString& browser)
{
    if (browser == QLatin1String("chrome")) {
        // Asks the bridge now instead of trusting the snapshot, which may be older than the last
        // install or removal. Safari has no such check, and other names change nothing.
        if (services_.bridge.browsers().installedChromium.isEmpty()) {
            return;
        }
        services_.settings.setYoutubeBrowserPreference(YouTubeBrowserPreference::chrome);
    } else if (browser == QLatin1String("safari")) {
        services_.settings.setYoutubeBrowserPreference(YouTubeBrowserPreference::safari);
    }
}

void SetupModel::requestAutomationPermissionPrompt()
{
    services_.music.promptForAutomation();
    if (services_.requestAutomation) {
        services_.requestAutomation();
    }
    refreshStatus();
    // The user may answer after the first read, so a second one follows 600 ms later, also when
    // auto refresh is off.
    followUp_ = services_.clock.after(promptFollowUp, [this] { refreshStatus(); });
}

QString SetupModel::requestMusicAccess()
{
    const MusicAccessStatus before = services_.music.musicAccessStatus();
    // The system is asked only while the status is undetermined. Otherwise before and after are
    // equal, and the answer text rests on the existing status.
    const MusicAccessStatus after =
        before == MusicAccessStatus::notDetermined ? services_.music.requestMusicAccess() : before;
    Snapshot next = snapshot_;
    refreshMusicAccess(next);
    // Published before returning, so the page's properties already match the sentence it receives.
    publish(next);
    return SetupModelPolicy::musicAccessAnswer(before, after).value_or(QString());
}

bool SetupModel::canOpenSystemSettings() const
{
    return services_.opener.canOpenSystemSettings();
}

void SetupModel::openMusicPrivacySettings()
{
    // Goes from the most specific pane to the general one and stops at the first address the
    // opener accepts.
    for (const char* address : {"x-apple.systempreferences:com.apple.preference.security?Privacy_Media",
                                "x-apple.systempreferences:com.apple.preference.security?Privacy_MediaLibrary",
                                "x-apple.systempreferences:com.apple.preference.security"}) {
        const QUrl url(QString::fromLatin1(address));
        if (url.isValid() && services_.opener.open(url)) {
            return;
        }
    }
    const QUrl fallback(QStringLiteral("x-apple.systempreferences:com.apple.preference"));
    if (fallback.isValid()) {
        services_.opener.open(fallback);
    } else {
        services_.opener.launchApplication(QStringLiteral("/System/Applications/System Settings.app"));
    }
}

void SetupModel::openAutomationPermissions()
{
    const QUrl url(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation"));
    if (url.isValid()) {
        services_.opener.open(url);
    }
}

void SetupModel::revealLarkspinInFinder()
{
    services_.revealer.reveal(services_.applicationPath);
}

void SetupModel::openYouTubeInChrome()
{
    if (services_.log) {
        services_.log(QStringLiteral("user tapped Open YouTube in the Chrome setup: opening a new tab"),
                      QStringLiteral("youtube"));
    }
    if (services_.openInChrome) {
        services_.openInChrome(QStringLiteral("https://www.youtube.com/"));
    }
}

bool SetupModel::hasChromeExtensionListing() const
{
    return ChromeExtensionIdentity::storeListingURL().has_value();
}

void SetupModel::openChromeExtensionListing()
{
    // Looked up again because QML can call this without checking hasChromeExtensionListing()
    // first.
    const std::optional<QUrl> listing = ChromeExtensionIdentity::storeListingURL();
    if (!listing) {
        return;
    }
    if (services_.log) {
        services_.log(QStringLiteral("user tapped Get it: opening the extension's store listing"),
                      QStringLiteral("youtube"));
    }
    if (services_.openInChrome) {
        services_.openInChrome(listing->toString());
    }
}

void SetupModel::launchPanel()
{
    if (services_.launchPanel) {
        services_.launchPanel();
    }
}

void SetupModel::clearBridgeMemos()
{
    // Zero lies far enough before the current time that the next refresh passes both limits at
    // once.
    lastExtensionStateRefreshAt_ = 0;
    lastHandshakeProbeAt_ = 0;
    lastHandshakeReady_ = false;
}

QCoro::Task<> SetupModel::recheckYouTubeSetup(std::stop_token stop)
{
    clearBridgeMemos();
    // Taken before the first wait, as lifetime_ cannot be read once the model is gone. The
    // caller's token ends this recheck; this one reports the model's end.
    const std::stop_token alive = lifetime_.get_token();
    co_await services_.bridge.refreshExtensionEnabledState();
    if (stop.stop_requested() || alive.stop_requested()) {
        co_return;
    }
    // The result is not kept here. The closing refreshStatus() derives the published state, and
    // with the memos cleared it can ask the bridge again unless a tick has just done so.
    co_await services_.bridge.probeReady(recheckProbeTimeout);
    if (stop.stop_requested() || alive.stop_requested()) {
        co_return;
    }
    refreshStatus();
}

QString SetupModel::formatTimestamp(std::int64_t ms) const
{
    // Zero or a negative time means no update was ever noted, and reads as a dash rather than a
    // time in 1970.
    if (ms < 1) {
        return QStringLiteral("—");
    }
    const QLocale locale = QLocale::system();
    // The time of day with seconds, without the zone the long form adds.
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    // For example, "h:mm:ss AP t" becomes "h:mm:ss AP" and "HH:mm:ss tttt" becomes "HH:mm:ss"; the
    // spaces around the zone go with it.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.replace(zone, QString());
    return locale.toString(QDateTime::fromMSecsSinceEpoch(ms).time(), format.trimmed());
}

} // namespace larkspin
