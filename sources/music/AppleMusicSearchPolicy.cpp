#include "sources/music/AppleMusicSearchPolicy.h"

namespace larkspin::AppleMusicSearchPolicy {

std::optional<QString> line(PlayOutcome outcome)
{
    switch (outcome) {
    case PlayOutcome::played:
    case PlayOutcome::superseded:
        return std::nullopt;
    case PlayOutcome::subscriptionNeeded:
        return QStringLiteral("Apple Music subscription needed to play full songs. Larkspin does not play previews yet.");
    case PlayOutcome::accessNeedsPermission:
        return QStringLiteral("Apple Music needs permission. Click Allow in the macOS prompt to search.");
    case PlayOutcome::accessDenied:
        return QStringLiteral(
            "Apple Music access is off. Allow it in System Settings, Privacy and Security, Media and Apple Music.");
    case PlayOutcome::accessRestricted:
        return QStringLiteral("Apple Music access is restricted on this Mac.");
    case PlayOutcome::songUnavailable:
        return QStringLiteral("That song is no longer on Apple Music.");
    case PlayOutcome::failed:
        return QStringLiteral("Apple Music could not start that song. Details are in the log.");
    }
    return QStringLiteral("Apple Music could not start that song. Details are in the log.");
}

} // namespace larkspin::AppleMusicSearchPolicy
