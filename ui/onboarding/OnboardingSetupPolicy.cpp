/*
 * Turns a step position into dot flags and Spotify's state into a caption, from the arguments
 * alone.
 */
#include "ui/onboarding/OnboardingSetupPolicy.h"

#include <algorithm>

namespace larkspin::OnboardingSetupPolicy {

QList<bool> progressDots(StepPosition position)
{
    if (position.total <= 0) {
        return {};
    }
    // Steps out of range land on the nearest end: with a total of 3, step 0 gives 1 and step 5
    // gives 3.
    const int current = position.step < 2 ? 1 : std::min(position.step, position.total);
    QList<bool> dots;
    dots.reserve(position.total);
    for (int i = 1; i <= position.total; ++i) {
        dots.append(i == current);
    }
    return dots;
}

QString spotifyCaption(bool running, bool installed)
{
    if (running) {
        return QStringLiteral("Detected. Spotify is running");
    }
    return installed ? QStringLiteral("Installed. Open it and it connects")
                     : QStringLiteral("The desktop app, controlled directly");
}

} // namespace larkspin::OnboardingSetupPolicy
