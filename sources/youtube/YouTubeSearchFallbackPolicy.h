#pragma once

#include "core/async/Clock.h"

#include <QString>
#include <QUrl>

#include <optional>

// The day's picture of the YouTube search quota, the lines shown about it and
// the way out to YouTube's own web search. Pure: every rule takes the time.
namespace larkspin::YouTubeSearchFallbackPolicy {

// Why a search is not offered, or failed. Only the two limits are remembered
// for the rest of the UTC day; the others describe one failure.
enum class Refusal { personalLimit, sharedLimit, busy, signIn, unreachable, unavailable };

inline constexpr int maxRemaining = 25;
// Characters (grapheme clusters) of a query sent anywhere.
inline constexpr qsizetype maxQueryCharacters = 120;

// "yyyyMMdd" of the moment's UTC date: the allowance turns over at UTC
// midnight whatever the user's time zone.
QString dayKey(Clock::TimePoint now);

// The backend's "X-Larkspin-Searches-Remaining": a whole decimal number with
// an optional sign, clamped to 0...25; anything else is no count.
std::optional<int> parseRemaining(const std::optional<QString>& header);

struct Allowance {
    std::optional<QString> day;
    std::optional<int> remaining;          // 0...25, as the backend last said
    std::optional<Refusal> stickyRefusal;  // personalLimit or sharedLimit only

    void noteRemaining(std::optional<int> remaining, Clock::TimePoint now);
    void noteRefusal(Refusal refusal, Clock::TimePoint now);
    void noteSuccess(Clock::TimePoint now);
    // Reads only: a stale day refuses nothing.
    std::optional<Refusal> refusal(Clock::TimePoint now) const;

    bool operator==(const Allowance&) const = default;

private:
    void startDayIfNeeded(const QString& today);
};

QString hint(std::optional<int> remaining);
QString quotaLine(const std::optional<QString>& scope, const std::optional<QString>& serverLine);
Refusal refusalForQuotaLine(const QString& line);

// https://www.youtube.com/results?search_query=... for the trimmed query cut
// to 120 characters, a "+" sent as "%2B"; none for a blank query.
std::optional<QUrl> webSearchURL(const QString& query);

// The fixed lines.
QString genericLimitLine();  // "Today's YouTube limit is reached. Try again tomorrow."
QString searchRestingLine(); // the shared quota's line

} // namespace larkspin::YouTubeSearchFallbackPolicy
