/*
 * Holds the last known consent to control the Music app and answers from it, without waiting,
 * whether a command may go out. Fresh answers come from background jobs that refresh and
 * ensureAuthorized start; setStatus stores what they bring back and tells the host when it
 * differs. A refused script or an unanswered consent leads to the prompt, and the latch prompted_
 * keeps these paths from asking again until a granted status clears it.
 */
#include "nowplaying/drivers/MusicConsent.h"

#include "sources/music/MusicScripts.h"
#include "nowplaying/drivers/MusicConsentPolicy.h"
#include "nowplaying/drivers/MusicContext.h"

namespace larkspin {

MusicConsent::MusicConsent(MusicContext& context, MusicPermissions& permissions)
    : c_(context), permissions_(permissions)
{
}

void MusicConsent::refresh(bool force)
{
    const double now = c_.now();
    if (!MusicConsentPolicy::shouldProbe(now, lastProbeAt_, force)) {
        return;
    }
    lastProbeAt_ = now;
    probe();
}

void MusicConsent::probe()
{
    // The answer serves the next decision, never the one asking now.
    c_.host->run([this](std::stop_token alive) { return askStatus(alive); });
}

QCoro::Task<void> MusicConsent::askStatus(std::stop_token alive)
{
    // The job gets the plain pointer rather than this: it runs on the queue's thread, while
    // status_ belongs to the main one.
    MusicPermissions* permissions = &permissions_;
    const MusicAutomationStatus status = co_await checkQueue_.run([permissions] { return permissions->automationStatus(); });
    if (alive.stop_requested()) {
        co_return;
    }
    setStatus(status);
}

void MusicConsent::setStatus(const MusicAutomationStatus& status)
{
    if (status == status_) {
        return;
    }
    status_ = status;
    c_.host->statusInputsChanged();
}

bool MusicConsent::ensureAuthorized(bool promptIfNeeded, const QString& reason)
{
    refresh(false);
    const MusicConsentPolicy::Decision d =
        MusicConsentPolicy::decide(status_, promptIfNeeded, prompted_, c_.app.lastAutomationDenied(), reason);
    if (!d.logLine.isEmpty()) {
        c_.log(d.logLine);
    }
    if (d.surfaceBlocked) {
        surfaceBlocked();
        return false;
    }
    prompted_ = d.prompted;
    if (d.requestPrompt) {
        requestPrompt();
    }
    if (d.probeNow) {
        // Stamped here too, so that the next unforced refresh counts its 2 s from this probe.
        lastProbeAt_ = c_.now();
        probe();
    }
    return d.allowed;
}

void MusicConsent::surfaceBlocked()
{
    // A refused script overrides the last probe's answer, so the next commands are held back at
    // once. This comes before the check of the latch, because the refusal is to be shown even when
    // the prompt was already used up.
    setStatus({MusicAutomationStatus::Kind::denied, 0});
    if (prompted_) {
        return;
    }
    prompted_ = true;
    requestPrompt();
}

void MusicConsent::promptOnEntryIfNeeded()
{
    if (status_.kind == MusicAutomationStatus::Kind::needsPrompt && !prompted_) {
        prompted_ = true;
        requestPrompt();
    }
}

void MusicConsent::prepared()
{
    if (status_.kind == MusicAutomationStatus::Kind::granted) {
        prompted_ = false;
    }
}

std::optional<QString> MusicConsent::statusMessage() const
{
    return MusicConsentPolicy::statusMessage(status_, c_.app.lastAutomationDenied());
}

void MusicConsent::requestPrompt()
{
    c_.host->run([this](std::stop_token alive) { return askWithPrompt(alive); });
}

QCoro::Task<void> MusicConsent::askWithPrompt(std::stop_token alive)
{
    MusicPermissions* permissions = &permissions_;
    // Held there for as long as the user leaves the system's prompt open.
    co_await promptQueue_.run([permissions] { permissions->promptForAutomation(); });
    if (alive.stop_requested()) {
        co_return;
    }
    c_.app.runAppleScriptAsync(MusicScripts::automationProbe());
}

bool MusicConsent::waitForBackgroundWork(std::chrono::milliseconds bound)
{
    return checkQueue_.waitForIdle(bound) && promptQueue_.waitForIdle(bound);
}

} // namespace larkspin
