#pragma once

#include "core/async/SerialQueue.h"
#include "platform/MusicPermissions.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>
#include <stop_token>

namespace larkspin {

struct MusicContext;

// The consent to control the Music app: asked of the system in the
// background at most every 2 s, checked before every command, and the
// system's prompt asked for at most once per run. The system is asked off
// the main thread, each kind on a queue of its own: the check may wait on
// the system and the prompt on the user, and neither may hold the windows
// still (or the other); answers land on the main thread.
class MusicConsent {
public:
    MusicConsent(MusicContext& context, MusicPermissions& permissions);

    const MusicAutomationStatus& status() const { return status_; }
    bool promptedThisRun() const { return prompted_; }

    // Asks the system again on the next turn, unless asked within 2 s.
    void refresh(bool force);
    // Whether a command may be sent now, by the consent last known; starts
    // the prompt when one is needed and not yet asked for.
    bool ensureAuthorized(bool promptIfNeeded, const QString& reason);
    // A refused script: shows the refusal and asks for the prompt once.
    void surfaceBlocked();
    // The prompt on entering the Music source, when one is due.
    void promptOnEntryIfNeeded();
    // The Music source was prepared: a granted consent may prompt again
    // after a later revocation.
    void prepared();
    // The line that stands between the user and Music; none when nothing does.
    std::optional<QString> statusMessage() const;
    // Lets the system show its prompt, then launches the app with a script
    // whose answer is ignored.
    void requestPrompt();
    // Waits up to `bound` for the checks and prompts already started to
    // have answered; false when one still runs then. For callers that must
    // know every answer has landed.
    bool waitForBackgroundWork(std::chrono::milliseconds bound);

private:
    void probe();
    QCoro::Task<void> askStatus(std::stop_token alive);
    QCoro::Task<void> askWithPrompt(std::stop_token alive);
    void setStatus(const MusicAutomationStatus& status);

    MusicContext& c_;
    MusicPermissions& permissions_;
    // Granted until the first answer: the first command goes ahead, and the
    // system asks the user itself when consent was never given.
    MusicAutomationStatus status_{MusicAutomationStatus::Kind::granted, 0};
    double lastProbeAt_ = -1e18;
    bool prompted_ = false;
    // Last: destroyed first, after the jobs already given to them.
    SerialQueue checkQueue_{QStringLiteral("Larkspin.musicConsent")};
    SerialQueue promptQueue_{QStringLiteral("Larkspin.musicConsentPrompt")};
};

} // namespace larkspin
