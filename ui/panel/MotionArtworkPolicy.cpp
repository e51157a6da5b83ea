/*
 * Holds the decisions of the motion artwork as functions of their arguments, plus the texts logged
 * about them. skipReason() comes first in a lookup and key() next; confident() and
 * attributionLink() judge what a search brought back.
 */
#include "ui/panel/MotionArtworkPolicy.h"

#include "sources/profile/SourceProfile.h"

#include <algorithm>
#include <cmath>

namespace larkspin::MotionArtworkPolicy {

namespace {

// Quoted, so the log's redaction takes the whole title; a quote inside
// would end the value early.
QString quoted(const QString& text)
{
    // For example, Say "Hi" becomes "Say 'Hi'", with only the outer double quotes left.
    QString inner = text;
    inner.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace

std::optional<QString> skipReason(const Conditions& c)
{
    // The first rule that holds names the reason: with the setting off and a compact layout the
    // answer is setting-off.
    if (!c.enabled) {
        return QStringLiteral("setting-off");
    }
    if (c.layout != PlayerLayout::artwork) {
        return QStringLiteral("layout-not-artwork");
    }
    if (profileOf(c.source).motionArtwork == MotionArtworkLookup::none) {
        return QStringLiteral("source-unsupported-") + toString(c.source);
    }
    if (c.reduceMotion || c.lowPower) {
        return QStringLiteral("system-reduce-motion-or-power");
    }
    return std::nullopt;
}

QString key(PlaybackSource source, const QString& trackKey, const QString& track, const QString& artist,
            const QString& album)
{
    const QChar bar = QLatin1Char('|');
    return toString(source) + bar + trackKey + bar + track + bar + artist + bar + album;
}

bool confident(double score)
{
    // The bound itself passes: 145 is accepted, 144.9 is not, and a NaN score fails the
    // comparison.
    return score >= kMinimumScore;
}

std::optional<QString> attributionLink(const QString& catalogueLink, const QString& matchLink)
{
    const QString& link = catalogueLink.isEmpty() ? matchLink : catalogueLink;
    if (link.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return link;
}

QString skipLine(const QString& reason)
{
    return QStringLiteral("motion skipped reason=") + reason;
}

QString noMatchLine(const QString& track)
{
    return QStringLiteral("motion skipped reason=no-itunes-match track=") + quoted(track);
}

QString lowConfidenceLine(double score, const QString& track)
{
    // Converting NaN, an infinity or a value beyond qint64 to an integer is undefined, so
    // non-finite scores become 0 and the rest are clamped first. A score of 144.9 is logged as
    // score=144 need=145.
    const double whole = std::isfinite(score) ? std::clamp(std::trunc(score), -1e15, 1e15) : 0;
    return QStringLiteral("motion skipped reason=confidence-too-low score=") + QString::number(qint64(whole))
        + QStringLiteral(" need=") + QString::number(qint64(kMinimumScore)) + QStringLiteral(" track=")
        + quoted(track);
}

} // namespace larkspin::MotionArtworkPolicy
