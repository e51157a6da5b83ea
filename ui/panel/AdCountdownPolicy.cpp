/*
 * Turns one reading of the ad, the tab and the held song into the texts, progress and skip offer
 * of the countdown cover. presentation() asks comingVideoID() which video follows, clock() how
 * much time is left and skipOffer() for the skip line, then joins them into one accessibility
 * sentence. announcement() compares the result with the status shown before it. Nothing is kept
 * between calls, so the caller supplies that earlier status.
 */
#include "ui/panel/AdCountdownPolicy.h"

#include <cmath>

namespace larkspin::AdCountdownPolicy {

namespace {

std::optional<QString> trimmed(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    const QString t = text->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional(t);
}

QString plural(int n, const char* unit)
{
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

bool isSong(const QString& title)
{
    const QString t = title.trimmed().toLower();
    return !(t.isEmpty() || t == QLatin1String("loading") || t == QLatin1String("loading...")
             || t == QStringLiteral("loading\u2026") || t == QLatin1String("youtube")
             || t == QLatin1String("youtube music"));
}

std::optional<QString> comingVideoID(const Input& in)
{
    const std::optional<QString> tab = trimmed(in.tabVideoID);
    if (!in.songChangePending) {
        return tab;
    }
    if (const std::optional<QString> pending = trimmed(in.pendingVideoID)) {
        return pending;
    }
    if (!tab) {
        return std::nullopt;
    }
    if (!isSong(in.heldTitle)) {
        return tab;
    }
    const std::optional<QString> held = trimmed(in.heldVideoID);
    if (!held) {
        return tab;
    }
    // With a change pending, a tab still on the held song's video says nothing about the next one:
    // held "a" and tab "a" give none, held "a" and tab "b" give "b".
    return *held == *tab ? std::nullopt : tab;
}

std::optional<Clock> clock(double position, double length)
{
    if (!std::isfinite(length) || length <= 0.25) {
        return std::nullopt;
    }
    // A length of 0.3 rounds to 0 and is lifted to 1, so presentation() can divide by the total.
    const int total = std::max(1, static_cast<int>(std::round(length)));
    int elapsed = 0;
    if (std::isfinite(position)) {
        // The 0.05 lets a position just short of a whole second count as reached: 4.96 of 15 gives
        // 5 elapsed and 10 left. The cap at the total keeps the time left from going negative.
        elapsed = std::min(total, static_cast<int>(std::floor(std::max(position, 0.0) + 0.05)));
    }
    return Clock{total - elapsed, total};
}

QString timeLabel(int seconds)
{
    const int s = std::max(seconds, 0);
    // Minutes get a leading zero only behind hours: 75 gives "1:15", 3675 gives "1:01:15".
    if (s < 3600) {
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString spoken(int seconds)
{
    const int s = std::max(seconds, 0);
    QStringList parts;
    if (s >= 3600) {
        parts << plural(s / 3600, "hour");
    }
    if (s % 3600 >= 60) {
        parts << plural((s % 3600) / 60, "minute");
    }
    // Zero seconds are dropped unless nothing else was said: 3600 gives "1 hour", 0 gives "0
    // seconds".
    if (s % 60 != 0 || parts.isEmpty()) {
        parts << plural(s % 60, "second");
    }
    return parts.join(QLatin1Char(' '));
}

SkipOffer skipOffer(const Input& in)
{
    switch (in.skip) {
    case YouTubeAdSkip::none:
        return {};
    case YouTubeAdSkip::available:
        return {SkipStatus::available, QStringLiteral("Skip available on YouTube")};
    case YouTubeAdSkip::countdown:
        // A countdown without a number, or with one outside 1 to 600, falls through to the hidden
        // offer.
        if (in.skipIn && *in.skipIn >= 1 && *in.skipIn <= 600) {
            return {SkipStatus::counting, QStringLiteral("Skip on YouTube in %1").arg(*in.skipIn)};
        }
        return {};
    }
    return {};
}

std::optional<Presentation> presentation(const Input& in)
{
    if (!in.isAdPlaying || !in.tabIsOnVideo) {
        return std::nullopt;
    }
    Presentation p;
    const std::optional<QString> held = trimmed(in.heldVideoID);
    const std::optional<QString> coming = comingVideoID(in);
    // Both IDs must be known and equal under a real title; when either is missing the cover
    // promises a start, not a resume.
    p.resumes = isSong(in.heldTitle) && held && coming && *held == *coming;
    if (p.resumes) {
        p.title = in.heldTitle.trimmed();
        p.subtitle = in.heldSubtitle.trimmed();
        p.coverLine = QStringLiteral("Your song resumes after it");
    } else {
        p.coverLine = QStringLiteral("Your song starts after it");
        if (const std::optional<QString> next = trimmed(in.nextTitle)) {
            p.title = *next;
            p.subtitle = trimmed(in.nextSubtitle).value_or(QString());
        } else {
            p.title = QStringLiteral("Ad playing");
        }
    }
    p.ringLabel = in.isPaused ? QStringLiteral("Ad paused") : QStringLiteral("Ad");
    QString spokenTime;
    if (const std::optional<Clock> c = clock(in.adPosition, in.adLength)) {
        p.timeLeft = timeLabel(c->left);
        // The share already played: 10 left of 15 gives 5/15, about 0.33.
        p.progress = static_cast<double>(c->total - c->left) / static_cast<double>(c->total);
        spokenTime = QStringLiteral(", ") + spoken(c->left) + QStringLiteral(" left");
    }
    const SkipOffer offer = skipOffer(in);
    p.skipStatus = offer.status;
    p.skipLine = offer.line;
    p.offersOpenYouTube = offer.status == SkipStatus::available;
    p.openYouTubeHelp = in.openYouTube == OpenYouTube::frontsSafari
        ? QStringLiteral("Brings Safari to the front. Press Skip in the YouTube tab")
        : QStringLiteral("Brings the YouTube tab to the front, so you can press Skip there");
    p.accessibilityLabel = (in.isPaused ? QStringLiteral("Ad paused") : QStringLiteral("Ad playing")) + spokenTime
        + QStringLiteral(". ") + p.coverLine + QStringLiteral(".")
        + (p.skipLine ? QStringLiteral(" ") + *p.skipLine + QStringLiteral(".") : QString());
    return p;
}

std::optional<QString> announcement(std::optional<SkipStatus> before, const Presentation& now)
{
    // Only the status is compared, so a countdown going from 5 to 4 stays silent, while counting
    // turning to available is announced.
    if (before == now.skipStatus || now.skipStatus == SkipStatus::hidden || !now.skipLine) {
        return std::nullopt;
    }
    return now.skipLine;
}

} // namespace larkspin::AdCountdownPolicy
