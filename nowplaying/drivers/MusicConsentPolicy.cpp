/*
 * Turns the last known consent into what a command may do now. The functions keep no state: the
 * caller passes in its status and flags, carries out the returned Decision and stores the new
 * prompted value itself.
 */
#include "nowplaying/drivers/MusicConsentPolicy.h"

namespace larkspin::MusicConsentPolicy {

bool shouldProbe(double now, double lastProbeAt, bool force)
{
    // After a probe at 10.0, a call at 11.5 is turned down and one at 12.0 goes through.
    return force || now - lastProbeAt >= probeSpacing;
}

Decision decide(const MusicAutomationStatus& status, bool promptIfNeeded, bool prompted, bool lastDenied,
                const QString& reason)
{
    using Kind = MusicAutomationStatus::Kind;
    Decision d;
    // Carried over first, so that the cases that do not touch it leave the caller's latch as it
    // was.
    d.prompted = prompted;
    switch (status.kind) {
    case Kind::granted:
        // A later revocation may prompt again.
        d.allowed = true;
        d.prompted = false;
        return d;
    case Kind::denied:
        d.surfaceBlocked = true;
        d.logLine = QStringLiteral("music automation denied reason=") + reason;
        return d;
    case Kind::needsPrompt:
        if (promptIfNeeded) {
            if (!prompted) {
                d.requestPrompt = true;
                d.prompted = true;
                d.logLine = QStringLiteral("music automation prompt reason=") + reason;
            }
            // Set even when the prompt was asked for earlier, so that an answer given since then
            // reaches a later command; this one stays refused.
            d.probeNow = true;
        }
        return d;
    case Kind::unavailable:
        // Without a usable status the last script's outcome decides.
        d.allowed = !lastDenied;
        d.logLine = QStringLiteral("music automation status unavailable code=") + QString::number(status.code)
            + QStringLiteral(" reason=") + reason;
        return d;
    }
    return d;
}

std::optional<QString> statusMessage(const MusicAutomationStatus& status, bool lastDenied)
{
    using Kind = MusicAutomationStatus::Kind;
    switch (status.kind) {
    case Kind::needsPrompt:
        return QStringLiteral("Grant Music control");
    case Kind::denied:
        return QStringLiteral("Allow Larkspin in Privacy > Automation");
    case Kind::granted:
    case Kind::unavailable:
        break;
    }
    // A refused script counts here even while the status still says granted.
    if (lastDenied) {
        return QStringLiteral("Allow Larkspin to control Music");
    }
    return std::nullopt;
}

} // namespace larkspin::MusicConsentPolicy
