#pragma once

#include <QString>

#include <optional>

// What became of playing an Apple Music row in the app, and the line shown
// for it. Pure.
namespace larkspin::AppleMusicSearchPolicy {

enum class PlayOutcome {
    played,
    subscriptionNeeded,
    // The Apple Music access has not been answered yet (or is being asked).
    accessNeedsPermission,
    accessDenied,
    accessRestricted,
    songUnavailable,
    failed,
};

// None when the song played.
std::optional<QString> line(PlayOutcome outcome);

} // namespace larkspin::AppleMusicSearchPolicy
