/*
 * Translates YouTube errors and the stored allowance into refusals, and refusals into the
 * sentences shown. Results depend only on the arguments; YouTubeSearchFallbackPolicy supplies the
 * day key, the hint wording and the reading of quota reasons.
 */
#include "search/QuickSearchYouTubePolicy.h"

namespace larkspin::QuickSearchYouTubePolicy {

std::optional<Refusal> searchRefusal(const YouTubeError& error)
{
    using Kind = YouTubeError::Kind;
    switch (error.kind) {
    case Kind::authDenied:
    case Kind::tokenFailed:
    case Kind::refreshFailed:
    case Kind::refreshUnavailable:
    case Kind::configurationMissing:
    case Kind::betaAccessOnly:
    case Kind::notAuthorized:
        return Refusal::signIn;
    case Kind::quotaLimited:
        // The kind alone does not tell which limit was hit, so the reason text decides; a missing
        // reason is passed as an empty string.
        return YouTubeSearchFallbackPolicy::refusalForQuotaLine(error.reason.value_or(QString()));
    case Kind::urlLoading:
    case Kind::timeout:
        return Refusal::unreachable;
    // Callers must handle the empty result: the catalogue clears its line, while
    // RecognitionPlayback falls back to unavailable.
    case Kind::cancelled:
        return std::nullopt;
    case Kind::requestFailed:
    case Kind::other:
        return Refusal::unavailable;
    }
    return Refusal::unavailable;
}

QString refusalSentence(Refusal refusal)
{
    switch (refusal) {
    case Refusal::personalLimit:
        return QStringLiteral("Today's YouTube searches are used up.");
    case Refusal::sharedLimit:
        return QStringLiteral("YouTube search is resting until tomorrow.");
    case Refusal::busy:
        return QStringLiteral("YouTube search is busy. Try again in a minute.");
    case Refusal::signIn:
        return QStringLiteral("YouTube search needs the YouTube sign-in.");
    case Refusal::unreachable:
        return QStringLiteral("YouTube search could not be reached.");
    case Refusal::unavailable:
        return QStringLiteral("YouTube search is not available right now.");
    }
    return QStringLiteral("YouTube search is not available right now.");
}

std::optional<Refusal> knownRefusal(const YouTubeSearchFallbackPolicy::Allowance& allowance, Clock::TimePoint now)
{
    if (auto refusal = allowance.refusal(now))
        return refusal;
    // The count holds only for the day it was stored under: 0 from today refuses, 0 from yesterday
    // does not. An unset count does not refuse either.
    if (allowance.day == YouTubeSearchFallbackPolicy::dayKey(now) && allowance.remaining && *allowance.remaining <= 0)
        return Refusal::personalLimit;
    return std::nullopt;
}

QString hintText(const YouTubeSearchFallbackPolicy::Allowance& allowance, Clock::TimePoint now)
{
    const bool today = allowance.day == YouTubeSearchFallbackPolicy::dayKey(now);
    // A remaining count of 3 stored yesterday reaches the hint as no count at all.
    return YouTubeSearchFallbackPolicy::hint(today ? allowance.remaining : std::nullopt);
}

} // namespace larkspin::QuickSearchYouTubePolicy
