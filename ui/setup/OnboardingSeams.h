#pragma once

namespace larkspin {

// The onboarding's live-track follower, as the settings window sees it: it
// is told when a window that showed the guided card goes away. The
// onboarding brings the implementation.
class OnboardingCardFollower {
public:
    virtual ~OnboardingCardFollower() = default;
    virtual void cardDisappeared() = 0;
};

// How the guided card ends.
enum class OnboardingReadyAction { openThePlayer, searchForASong };

} // namespace larkspin
