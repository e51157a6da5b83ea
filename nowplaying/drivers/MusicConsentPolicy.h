#pragma once

#include "platform/MusicPermissions.h"

#include <QString>

#include <optional>

namespace larkspin {

// Whether a command may reach the Music app, given the last known consent to
// control it. Pure functions.
namespace MusicConsentPolicy {

// The consent is asked again at most every 2 s, unless forced.
inline constexpr double probeSpacing = 2.0;
bool shouldProbe(double now, double lastProbeAt, bool force);

struct Decision {
    // The command goes ahead.
    bool allowed = false;
    // The refusal is shown and the prompt asked for once per run.
    bool surfaceBlocked = false;
    // The consent prompt is asked for now.
    bool requestPrompt = false;
    // The consent is asked again at once, whatever the spacing.
    bool probeNow = false;
    // Whether a prompt was asked for in this run, afterwards.
    bool prompted = false;
    // Logged under "music"; empty for none.
    QString logLine;
};
// `prompted`: the prompt was already asked for in this run. `lastDenied`:
// the app's last script was refused for lack of consent.
Decision decide(const MusicAutomationStatus& status, bool promptIfNeeded, bool prompted, bool lastDenied,
                const QString& reason);

// The line that stands between the user and Music; none when nothing does.
std::optional<QString> statusMessage(const MusicAutomationStatus& status, bool lastDenied);

} // namespace MusicConsentPolicy

} // namespace larkspin
