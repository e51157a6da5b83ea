#pragma once

#include "sources/youtube/YouTubeError.h"
#include "sources/youtube/YouTubeSearchFallbackPolicy.h"

#include <QString>

#include <optional>

// How quick search words the YouTube catalogue's refusals. Pure.
namespace larkspin::QuickSearchYouTubePolicy {

using Refusal = YouTubeSearchFallbackPolicy::Refusal;

// The refusal a failed catalogue search stands for: sign-in and token errors
// ask for the sign-in, a quota error names its limit, network errors are
// unreachable, anything else is unavailable; none for a cancelled search.
std::optional<Refusal> searchRefusal(const YouTubeError& error);

// The sentence for a refusal ("Today's YouTube searches are used up.").
QString refusalSentence(Refusal refusal);

// The allowance's own refusal for now, else personalLimit when today's
// stored remaining count is 0 or below; none when a search may be tried.
std::optional<Refusal> knownRefusal(const YouTubeSearchFallbackPolicy::Allowance& allowance,
                                    Clock::TimePoint now);

// The hint row's text: the remaining count counts only for today.
QString hintText(const YouTubeSearchFallbackPolicy::Allowance& allowance, Clock::TimePoint now);

} // namespace larkspin::QuickSearchYouTubePolicy
