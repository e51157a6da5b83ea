/*
 * Works out what the lyrics pane shows and does purely from the values passed in, so calls can
 * come in any order. Seconds go through displayPosition first; its result suits both formatTime
 * and seekProgress, which keeps the elapsed text and the bar in step. Across the preview, scroll
 * and resting functions an active line of -1 stands for no line. Non-finite durations and
 * positions, blank texts and out-of-range indices end in a plain default instead of reaching the
 * view.
 */
#include "ui/panel/LyricsPanePolicy.h"

#include "core/Normalizer.h"
#include "library/YouTubeAddress.h"
#include "ui/panel/PanelPresentationPolicy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace larkspin::LyricsPanePolicy {

QString formatTime(double seconds)
{
    // 2^63 as a double: from there on the floor does not fit a signed 64-bit number.
    constexpr double kLimit = 9223372036854775808.0;
    // Tested before the cast below, because converting NaN or a double outside the 64-bit range to
    // an integer is undefined behaviour.
    if (!std::isfinite(seconds) || seconds <= 0 || seconds >= kLimit) {
        return QStringLiteral("0:00");
    }
    const auto whole = std::int64_t(std::floor(seconds));
    // 125.7 is floored to 125, which splits into 2 and 5; padding the seconds to two digits gives
    // "2:05".
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

namespace {

double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

} // namespace

double displayPosition(double position, double duration, std::optional<double> dragProgress,
                       std::optional<double> pendingTarget)
{
    // An unknown, infinite or negative duration becomes length 0, so both a drag and a plain
    // position then read 0.
    const double length = std::max(finiteOrZero(duration), 0.0);
    if (dragProgress) {
        // On a 200 s track a drag at 0.25 shows 50; a drag past either end stops at 0 or 200.
        return length * std::clamp(finiteOrZero(*dragProgress), 0.0, 1.0);
    }
    if (pendingTarget) {
        // Passed on as committed, not held inside the track, so it also shows while the duration
        // is unknown.
        return *pendingTarget;
    }
    return std::min(std::max(finiteOrZero(position), 0.0), length);
}

double seekProgress(double displayPosition, double duration)
{
    // The negated comparison catches NaN too, for which `duration <= 0` would be false.
    if (!(duration > 0) || !std::isfinite(duration)) {
        return 0;
    }
    return std::clamp(finiteOrZero(displayPosition) / duration, 0.0, 1.0);
}

// Inclusive on both sides: a target of 90 is confirmed from 89 to 91. NaN compares false and so
// confirms nothing.
bool confirmsTarget(double position, double target) { return std::abs(position - target) <= kTargetTolerance; }

QString currentVideoID(const PlayerState& state) { return Normalizer::extractVideoID(state.url).value_or(QString()); }

QString lyricsThumbURL(const PlayerState& state)
{
    const QString id = currentVideoID(state);
    return id.isEmpty() ? QString() : YouTubeAddress::thumbnailURL(id);
}

QString lyricsCoverURL(const PlayerState& state)
{
    // An address of spaces alone counts as blank and gives way to the thumbnail.
    const QString trimmed = state.artURL.trimmed();
    if (!trimmed.isEmpty()) {
        return trimmed;
    }
    const QString thumb = lyricsThumbURL(state);
    return thumb.isEmpty() ? state.artURL : thumb;
}

QString songTitle(const PlayerState& state)
{
    const QString title = state.track.trimmed();
    return title.isEmpty() ? PanelPresentationPolicy::appName() : title;
}

QString artistName(const PlayerState& state)
{
    const QString artist = state.artist.trimmed();
    return artist.isEmpty() ? QStringLiteral("Unknown artist") : artist;
}

Content content(LyricsStatus status, bool expanded)
{
    // Idle shares the loading view, and `expanded` matters only once lyrics have arrived. The
    // return after the switch covers a value outside the enum.
    switch (status) {
    case LyricsStatus::idle:
    case LyricsStatus::loading:
        return Content::loading;
    case LyricsStatus::error:
        return Content::failure;
    case LyricsStatus::notFound:
        return Content::notFound;
    case LyricsStatus::success:
        return expanded ? Content::list : Content::preview;
    }
    return Content::loading;
}

QString toString(Content content)
{
    switch (content) {
    case Content::loading:
        return QStringLiteral("loading");
    case Content::failure:
        return QStringLiteral("failure");
    case Content::notFound:
        return QStringLiteral("notFound");
    case Content::preview:
        return QStringLiteral("preview");
    case Content::list:
        return QStringLiteral("list");
    }
    return QStringLiteral("loading");
}

PreviewRows previewRows(qint64 active)
{
    const qint64 a = std::max<qint64>(active, -1);
    return {.previous = a - 1, .active = a, .next = a < 0 ? 0 : a + 1};
}

QString lineText(const QList<LyricLine>& lines, qint64 index)
{
    return index >= 0 && index < lines.size() ? lines[index].text : QString();
}

Scroll scrollOnActiveChange(qint64 from, qint64 to, bool reduceMotion)
{
    if (to < 0 || to == from) {
        return Scroll::none;
    }
    if (from < 0 || reduceMotion || std::abs(from - to) > 2) {
        return Scroll::atOnce;
    }
    return Scroll::spring;
}

QString toString(Scroll scroll)
{
    switch (scroll) {
    case Scroll::none:
        return QStringLiteral("none");
    case Scroll::atOnce:
        return QStringLiteral("atOnce");
    case Scroll::spring:
        return QStringLiteral("spring");
    }
    return QStringLiteral("none");
}

qint64 restingScrollTarget(qint64 active) { return std::max<qint64>(active, 0); }

std::optional<double> lineSeekTarget(const QList<LyricLine>& lines, bool isSynced, qint64 index)
{
    // The bounds are tested before the line is read; the short circuit keeps `lines[index]` valid.
    if (!isSynced || index < 0 || index >= lines.size() || std::isnan(lines[index].timeSeconds)) {
        return std::nullopt;
    }
    return std::max(lines[index].timeSeconds, 0.0);
}

OffsetKey offsetKey(const QString& text, bool blockingModifier)
{
    if (blockingModifier || text.isEmpty()) {
        return OffsetKey::none;
    }
    // Lower-casing lets a Caps Lock "G" match, while a held Shift was already refused above. The
    // whole text must match, so several characters at once do nothing.
    const QString key = text.toLower();
    if (key == QLatin1String("g")) {
        return OffsetKey::earlier;
    }
    if (key == QLatin1String("h")) {
        return OffsetKey::later;
    }
    if (key == QLatin1String("0") || key == QLatin1String("r")) {
        return OffsetKey::reset;
    }
    return OffsetKey::none;
}

QString offsetLabel(double syncOffset)
{
    // Amounts this small would print as +0.0 or -0.0. The margin also absorbs the rounding residue
    // left by repeated steps of 0.1.
    if (!std::isfinite(syncOffset) || std::abs(syncOffset) < 0.05) {
        return QStringLiteral("In sync");
    }
    const QString amount = QString::asprintf("%+.1f", syncOffset);
    return QStringLiteral("Lyrics %1s \u00b7 %2")
        .arg(amount, syncOffset < 0 ? QStringLiteral("earlier") : QStringLiteral("later"));
}

bool transportDisabled(const PanelInputs& in)
{
    // The same stretch in which the artwork shows the change syncing.
    return PanelPresentationPolicy::showsYouTubeArtworkSyncing(in);
}

} // namespace larkspin::LyricsPanePolicy
