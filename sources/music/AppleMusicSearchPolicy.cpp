/*
 * Maps access states, search failures and play outcomes to the fixed lines shown and the words
 * logged, with no state kept between calls. accessLine() holds the access texts, and both line()
 * overloads go through it, so search and playback word the same obstacle alike. The switches over
 * enums have no default, which lets a compiler warn when a new enumerator is not handled; the
 * return after each one answers for a value outside the enum.
 */
#include "sources/music/AppleMusicSearchPolicy.h"

namespace larkspin::AppleMusicSearchPolicy {

QString noSubscriptionLine()
{
    return QStringLiteral("No Apple Music subscription on this computer. Catalogue songs will not play; your library will.");
}

// Meant for access that is not ready: ready shares the permission text instead of giving an empty
// line, so callers must test for it first. A value outside the enum reads as denied.
QString accessLine(Access access)
{
    switch (access) {
    case Access::ready:
    case Access::needsPermission:
        return QStringLiteral("Apple Music needs permission. Click Allow in the macOS prompt to search.");
    case Access::denied:
        return QStringLiteral(
            "Apple Music access is off. Allow it in System Settings, Privacy and Security, Media and Apple Music.");
    case Access::restricted:
        return QStringLiteral("Apple Music access is restricted on this computer.");
    }
    return QStringLiteral(
        "Apple Music access is off. Allow it in System Settings, Privacy and Security, Media and Apple Music.");
}

QString caseName(Access access)
{
    switch (access) {
    case Access::ready:
        return QStringLiteral("ready");
    case Access::needsPermission:
        return QStringLiteral("needsPermission");
    case Access::denied:
        return QStringLiteral("denied");
    case Access::restricted:
        return QStringLiteral("restricted");
    }
    return QStringLiteral("denied");
}

// Only two kinds carry more than their name: notAuthorised adds the access state, as in
// "not-authorised-restricted", and other adds its detail in brackets, so an empty detail gives
// "other()".
QString logKind(const CatalogueSearchFailure& failure)
{
    using K = CatalogueSearchFailure::Kind;
    switch (failure.kind) {
    case K::notAuthorised:
        return QStringLiteral("not-authorised-") + caseName(failure.access);
    case K::developerToken:
        return QStringLiteral("developer-token");
    case K::notSignedIn:
        return QStringLiteral("not-signed-in");
    case K::privacyAcknowledgement:
        return QStringLiteral("privacy-acknowledgement");
    case K::network:
        return QStringLiteral("network");
    case K::other:
        break;
    }
    return QStringLiteral("other(") + failure.detail + QLatin1Char(')');
}

// The detail of an other failure is left out of the shown text, which points to the log instead;
// logKind() is what puts it into words.
QString line(const CatalogueSearchFailure& failure)
{
    using K = CatalogueSearchFailure::Kind;
    switch (failure.kind) {
    case K::notAuthorised:
        return accessLine(failure.access);
    case K::developerToken:
        return QStringLiteral("Apple Music catalogue search is not enabled for this build.");
    case K::notSignedIn:
        return QStringLiteral("Sign in to Apple Music in the Music app to search the catalogue.");
    case K::privacyAcknowledgement:
        return QStringLiteral("Accept the Apple Music terms in the Music app to search the catalogue.");
    case K::network:
        return QStringLiteral("Apple Music catalogue is not reachable right now.");
    case K::other:
        break;
    }
    return QStringLiteral("Apple Music catalogue search failed. Details are in the log.");
}

// The order of the tests decides. On the musicKit route both flags are ignored. On the script
// route a denied automation permission is named even while Music runs, since opening Music would
// not help; only then does a stopped Music app get its own line.
std::optional<QString> fallbackLine(LibraryRoute route, bool musicRunning, bool automationDenied)
{
    if (route == LibraryRoute::musicKit) {
        return std::nullopt;
    }
    if (automationDenied) {
        return QStringLiteral("Allow Larkspin to control Music in System Settings, Privacy and Security, Automation, to "
                              "search your library.");
    }
    if (musicRunning) {
        return std::nullopt;
    }
    return QStringLiteral("Open Music to search your library. Showing Apple Music catalogue results only.");
}

// Playback's counterpart of accessLine(), with the same grouping: ready becomes
// accessNeedsPermission, never played, and an unknown value becomes accessDenied. Passing the
// result to line() therefore gives the same text as accessLine() for the original state.
PlayOutcome notAuthorisedOutcome(Access access)
{
    switch (access) {
    case Access::ready:
    case Access::needsPermission:
        return PlayOutcome::accessNeedsPermission;
    case Access::denied:
        return PlayOutcome::accessDenied;
    case Access::restricted:
        return PlayOutcome::accessRestricted;
    }
    return PlayOutcome::accessDenied;
}

std::optional<QString> line(PlayOutcome outcome)
{
    switch (outcome) {
    case PlayOutcome::played:
    case PlayOutcome::superseded:
        return std::nullopt;
    case PlayOutcome::subscriptionNeeded:
        return QStringLiteral("Apple Music subscription needed to play full songs. Larkspin does not play previews yet.");
    case PlayOutcome::accessNeedsPermission:
        return accessLine(Access::needsPermission);
    case PlayOutcome::accessDenied:
        return accessLine(Access::denied);
    case PlayOutcome::accessRestricted:
        return accessLine(Access::restricted);
    case PlayOutcome::songUnavailable:
        return QStringLiteral("That song is no longer on Apple Music.");
    case PlayOutcome::failed:
        return QStringLiteral("Apple Music could not start that song. Details are in the log.");
    }
    // An outcome outside the enum gets the failure text, not nullopt, because nullopt tells the
    // caller that there is nothing to show.
    return QStringLiteral("Apple Music could not start that song. Details are in the log.");
}

} // namespace larkspin::AppleMusicSearchPolicy
