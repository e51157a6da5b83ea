#pragma once

#include "platform/MusicPermissions.h"

namespace larkspin {

// No music framework and no Apple Events here: every read answers
// "unavailable" and nothing ever prompts.
class StandinMusicPermissions final : public MusicPermissions {
public:
    // The code of the unavailable automation answer: no Apple Events on this
    // system (deliberately not −600, which would ask the user to open the app).
    static constexpr int noAppleEvents = -1;

    MusicAccessStatus musicAccessStatus() const override { return MusicAccessStatus::unavailable; }
    MusicAccessStatus requestMusicAccess() override { return MusicAccessStatus::unavailable; }
    MusicAutomationStatus automationStatus() const override
    {
        return {MusicAutomationStatus::Kind::unavailable, noAppleEvents};
    }
    void promptForAutomation() override {}
};

} // namespace larkspin
