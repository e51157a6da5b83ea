#pragma once

#include "ui/setup/OnboardingSeams.h"

#include <QList>
#include <QString>

// Where the user is in the guide's three steps and how the guide ends.
namespace larkspin::OnboardingSetupPolicy {

struct StepPosition {
    int step = 1;
    int total = 3;
    bool operator==(const StepPosition&) const = default;
};

// What the settings window does once the guide is finished; the card sends
// only openThePlayer.
using ReadyAction = OnboardingReadyAction;

// One flag per step, true at the current one; empty for a total of 0 or less.
QList<bool> progressDots(StepPosition position);

// The Spotify line the settings window hands the card: running beats
// installed, installed beats absent.
QString spotifyCaption(bool running, bool installed);

inline constexpr const char* progressLabel = "Setup progress";
inline constexpr const char* backLabel = "Back";
inline constexpr const char* shortcutRowHint = "Click to change";

} // namespace larkspin::OnboardingSetupPolicy
