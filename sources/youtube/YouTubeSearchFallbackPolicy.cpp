/*
 * Keeps one UTC day's knowledge of the search quota and words the lines about it. The note
 * functions of Allowance first move it to the current day and then record a count, a refusal or a
 * success; refusal reads the outcome without changing anything. quotaLine picks the sentence for a
 * quota answer, and refusalForQuotaLine later recovers the kind of limit from that sentence, so
 * the two must be changed together.
 */
#include "sources/youtube/YouTubeSearchFallbackPolicy.h"

#include "core/Text.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace larkspin::YouTubeSearchFallbackPolicy {

QString dayKey(Clock::TimePoint now)
{
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).date().toString(QStringLiteral("yyyyMMdd"));
}

// "+7" gives 7, "-3" gives 0, "40" gives 25, and "4.5" or a lone "-" gives none.
std::optional<int> parseRemaining(const std::optional<QString>& header)
{
    if (!header) {
        return std::nullopt;
    }
    const QString text = header->trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    qsizetype start = (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
    if (start == text.size()) {
        return std::nullopt;
    }
    for (qsizetype i = start; i < text.size(); ++i) {
        // Only ASCII digits pass, so the conversion below can fail only on size.
        if (text[i] < u'0' || text[i] > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok) {
        return std::nullopt; // beyond 64 bits
    }
    return int(std::clamp<qlonglong>(value, 0, maxRemaining));
}

void Allowance::startDayIfNeeded(const QString& today)
{
    // An unset day differs from any key, so the first note also starts a day. Count and refusal
    // are dropped together, as both belong to the old day.
    if (day != today) {
        day = today;
        remaining.reset();
        stickyRefusal.reset();
    }
}

void Allowance::noteRemaining(std::optional<int> count, Clock::TimePoint now)
{
    // The day turns over even when there is no count; within a day, a missing count keeps the last
    // known one.
    startDayIfNeeded(dayKey(now));
    if (count) {
        remaining = std::clamp(*count, 0, maxRemaining);
    }
}

void Allowance::noteRefusal(Refusal refusal, Clock::TimePoint now)
{
    // A passing refusal such as busy still turns the day over, but leaves an earlier sticky one in
    // place.
    startDayIfNeeded(dayKey(now));
    if (refusal == Refusal::personalLimit || refusal == Refusal::sharedLimit) {
        stickyRefusal = refusal;
    }
}

// A success disproves the remembered refusal but says nothing of the count: if `remaining` is 0,
// refusal still answers personalLimit.
void Allowance::noteSuccess(Clock::TimePoint now)
{
    const QString today = dayKey(now);
    if (day == today) {
        stickyRefusal.reset();
    } else {
        startDayIfNeeded(today);
    }
}

std::optional<Refusal> Allowance::refusal(Clock::TimePoint now) const
{
    if (day != dayKey(now)) {
        return std::nullopt;
    }
    if (stickyRefusal) {
        return stickyRefusal;
    }
    // An unknown count is not equal to 0, so it refuses nothing.
    if (remaining == 0) {
        return Refusal::personalLimit;
    }
    return std::nullopt;
}

QString hint(std::optional<int> remaining)
{
    const QString plain = QStringLiteral("Press Return to search YouTube");
    // The count shows only from 1 to 5; 0, 6 and unknown all give the plain line.
    if (remaining && *remaining >= 1 && *remaining <= 5) {
        return plain + QStringLiteral(" · %1 left today").arg(*remaining);
    }
    return plain;
}

QString genericLimitLine() { return QStringLiteral("Today's YouTube limit is reached. Try again tomorrow."); }

QString searchRestingLine()
{
    return QStringLiteral("YouTube search is resting until tomorrow. Your playlists and history still search.");
}

QString quotaLine(const std::optional<QString>& scope, const std::optional<QString>& serverLine)
{
    // A known scope outranks the server's own line; an unknown one falls through to it.
    if (scope) {
        const QString word = scope->trimmed().toLower();
        if (word == QLatin1String("user")) {
            return QStringLiteral(
                "Today's YouTube searches are used up. Search reaches your playlists and history without a limit.");
        }
        if (word == QLatin1String("global")) {
            return searchRestingLine();
        }
        if (word == QLatin1String("ip")) {
            return QStringLiteral("Too many requests. Try again in a minute.");
        }
    }
    if (serverLine) {
        // A server line about a "free" plan is an upsell, not a reason.
        const QString trimmed = serverLine->trimmed();
        if (!trimmed.isEmpty() && !trimmed.contains(QLatin1String("free"), Qt::CaseInsensitive)) {
            return trimmed;
        }
    }
    return genericLimitLine();
}

// Matches fragments of the "user" and "global" sentences. Rewording either without its fragment
// here would turn a limit lasting the day into busy, which noteRefusal doesn't remember.
Refusal refusalForQuotaLine(const QString& line)
{
    const QString lower = line.toLower();
    if (lower.contains(QLatin1String("searches are used up"))) {
        return Refusal::personalLimit;
    }
    if (lower.contains(QLatin1String("resting until tomorrow"))) {
        return Refusal::sharedLimit;
    }
    return Refusal::busy;
}

std::optional<QUrl> webSearchURL(const QString& query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // Cutting after the trim keeps leading blanks from using up the limit, and cutting before the
    // encoding keeps a "%2B" from being split.
    const QString cut = Text::graphemeLeft(trimmed, maxQueryCharacters);
    QByteArray encoded = QUrl::toPercentEncoding(cut);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("www.youtube.com"));
    url.setPath(QStringLiteral("/results"));
    url.setQuery(QStringLiteral("search_query=") + QString::fromLatin1(encoded), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

} // namespace larkspin::YouTubeSearchFallbackPolicy
