/*
 * Handles Safari on the bridge's behalf: it looks for YouTube tabs, reloads them to wake them, and
 * once reloads those running an old page script. Each action that may touch a tab first asks the
 * standsDown hook and whether Safari is running, and gives up with a log line if either says no.
 * Scripts go to the messenger and report back later, so their callbacks guard against this object
 * being gone. noteIntendedVideoURL and armCreditWake only store a value and its time, which the
 * wake methods check for age when they run.
 */
#include "bridge/YouTubeSafariSide.h"

#include "bridge/RelayConnection.h"
#include "bridge/SafariScriptBuilder.h"
#include "bridge/YouTubeBridgePolicy.h"
#include "platform/AppleScriptText.h"
#include "platform/SafariExtensionMessenger.h"

#include <QPointer>
#include <QUrl>

namespace larkspin {

using namespace std::chrono_literals;

namespace {

// Versions below this set off the reload: 15 does, 16 does not.
constexpr qint64 kOldestWorkingPageScript = 16;

} // namespace

// The clock and the messenger are borrowed and must outlive this object. The log and standsDown
// hooks are called without a check, and an empty std::function throws when called, so both must be
// set.
YouTubeSafariSide::YouTubeSafariSide(Clock& clock, SafariExtensionMessenger& messenger, Hooks hooks)
    : clock_(clock), messenger_(&messenger), hooks_(std::move(hooks))
{
}

YouTubeSafariSide::~YouTubeSafariSide() = default;

bool YouTubeSafariSide::isRunning() const
{
    return messenger_->isSafariRunning();
}

bool YouTubeSafariSide::onSystem() const
{
    return messenger_->onSystem();
}

void YouTubeSafariSide::openApp()
{
    messenger_->openSafariApp();
}

QCoro::Task<std::optional<bool>> YouTubeSafariSide::scanForYouTubeTabs()
{
    bridgedetail::OneShot<std::optional<bool>> answer;
    auto resolve = answer.resolver();
    // The timer and the page walk hold the same resolver, and the first to finish settles the
    // answer. Neither callback captures this object, so a walk that ends late does not reach back
    // into it.
    auto limit = clock_.after(std::chrono::milliseconds(1500), [resolve] { resolve(std::nullopt); });
    messenger_->collectPageURLs([resolve](Result<QStringList> urls) {
        // A failed walk gives none, not false, so the caller can tell "could not look" from
        // "looked and found nothing". An empty list of pages is a real false.
        if (!urls) {
            resolve(std::nullopt);
            return;
        }
        bool found = false;
        for (const auto& url : *urls) {
            found = found || YouTubeBridgePolicy::looksLikeYouTubeURL(QUrl(url));
        }
        resolve(found);
    });
    co_return co_await answer;
}

void YouTubeSafariSide::wakeYouTubeTab(bool userInitiated)
{
    if (hooks_.standsDown()) {
        log(QStringLiteral("wakeYouTubeTab skipped (Chrome is the YouTube browser)"));
        return;
    }
    if (!isRunning()) {
        log(QStringLiteral("wakeYouTubeTab skipped — Safari is not running"));
        return;
    }
    const qint64 now = clock_.nowMs();
    if (now - lastFocusWakeAtMs_ < kFocusWakeCooldownMs) {
        // An automatic wake within 8 s of the last one is dropped, not postponed. A person's
        // request goes ahead regardless.
        if (!userInitiated) {
            log(QStringLiteral("wake suppressed (cooldown)"));
            return;
        }
        log(QStringLiteral("wake proceeding (user-initiated, cooldown bypassed)"));
    }
    lastFocusWakeAtMs_ = now;
    QString target = QStringLiteral("u");
    if (const auto intended = freshIntendedVideoURL()) {
        // The target becomes part of the script's source, so a URL has to be quoted, while the
        // default above goes in bare.
        target = AppleScriptText::quoted(*intended);
        log(QStringLiteral("wakeYouTubeTab reloading to the requested video, not the tab's stale URL"));
    }
    // The script may take up to 10 s, and this object can be destroyed meanwhile; the QPointer is
    // then null and the error goes unlogged.
    QPointer self(this);
    messenger_->runAppleScript(SafariScriptBuilder::wakeScript(target), std::chrono::seconds(10),
                               [self](Result<void> r) {
                                   if (self && !r) {
                                       self->log(QStringLiteral("wakeYouTubeTab applescript error=")
                                                 + r.error().message);
                                   }
                               });
}

void YouTubeSafariSide::wakeYouTubeTabRestoringAutoplayCredit()
{
    if (hooks_.standsDown()) {
        log(QStringLiteral("autoplay-credit wake skipped (Chrome is the YouTube browser)"));
        return;
    }
    if (!isRunning()) {
        log(QStringLiteral("autoplay-credit wake skipped — Safari is not running"));
        return;
    }
    const qint64 now = clock_.nowMs();
    // Zero means never armed. An arming lasts 45 s and is not used up by a wake, so a second one
    // can follow once 8 s have passed.
    if (creditWakeArmedAtMs_ > 0 && now - creditWakeArmedAtMs_ <= 45'000) {
        if (lastAutoplayCreditWakeAtMs_ >= creditWakeArmedAtMs_ && now - lastAutoplayCreditWakeAtMs_ < 8'000) {
            log(QStringLiteral("autoplay-credit wake suppressed (cooldown)"));
            return;
        }
        lastAutoplayCreditWakeAtMs_ = now;
        lastFocusWakeAtMs_ = now;
        log(QStringLiteral(
            "autoplay-credit wake: fronting is banned (doctrine) — surfacing autoplay-blocked guidance instead"));
        return;
    }
    log(QStringLiteral("autoplay-credit wake suppressed (no armed user gesture)"));
}

void YouTubeSafariSide::armCreditWake(const QString& reason)
{
    creditWakeArmedAtMs_ = clock_.nowMs();
    log(QStringLiteral("autoplay-credit wake armed reason=") + reason);
}

void YouTubeSafariSide::noteIntendedVideoURL(const QString& url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    intendedVideoURL_ = trimmed;
    intendedVideoAtMs_ = clock_.nowMs();
}

std::optional<QString> YouTubeSafariSide::freshIntendedVideoURL() const
{
    // The empty check comes first because the date starts at 0 and means nothing until a URL has
    // been noted.
    if (intendedVideoURL_.isEmpty() || clock_.nowMs() - intendedVideoAtMs_ > 599'999) {
        return std::nullopt;
    }
    return intendedVideoURL_;
}

void YouTubeSafariSide::reloadStaleTabsIfNeeded(std::optional<qint64> reportedVersion, bool followedTabPlaying)
{
    // A report without a version is left alone: it does not show that the script is old.
    if (!reportedVersion || *reportedVersion >= kOldestWorkingPageScript || didReloadStaleContentScript_) {
        return;
    }
    // Reloading would interrupt playback. Nothing is scheduled here, so the reload depends on a
    // later call that finds the tab no longer playing; the log flag keeps repeated reports from
    // filling the log.
    if (followedTabPlaying) {
        if (!didLogDeferredStaleReload_) {
            didLogDeferredStaleReload_ = true;
            log(QStringLiteral("content script stale (v%1); deferring tab reload until playback pauses")
                    .arg(*reportedVersion));
        }
        return;
    }
    // Raised before the timer is set, so further stale reports during the 1.2 s delay do not queue
    // a second reload.
    didReloadStaleContentScript_ = true;
    log(QStringLiteral("content script stale (v%1 < v%2); reloading YouTube tab(s) once")
            .arg(*reportedVersion)
            .arg(kOldestWorkingPageScript));
    staleReload_ = clock_.after(1200ms, [this] { reloadAllYouTubeTabs(); });
}

void YouTubeSafariSide::reloadAllYouTubeTabs()
{
    // Checked again although the reload was decided earlier: in the 1.2 s since, Chrome may have
    // taken over or Safari may have quit.
    if (hooks_.standsDown()) {
        log(QStringLiteral("reloadAllYouTubeTabs skipped (Chrome is the YouTube browser)"));
        return;
    }
    if (!isRunning()) {
        log(QStringLiteral("reloadAllYouTubeTabs skipped — Safari is not running"));
        return;
    }
    QPointer self(this);
    messenger_->runAppleScript(SafariScriptBuilder::reloadAllScript(), std::chrono::seconds(10),
                               [self](Result<void> r) {
                                   if (self && !r) {
                                       self->log(QStringLiteral("reloadAllYouTubeTabs applescript error=")
                                                 + r.error().message);
                                   }
                               });
}

} // namespace larkspin
