#pragma once

#include "core/Normalizer.h"
#include "core/Text.h"
#include "lyrics/LyricsSource.h"

#include <QString>

#include <cmath>
#include <optional>

namespace larkspin {

// What a lyrics lookup and the lyrics engine know about the song that plays.
struct LyricsTrackContext {
    LyricsSource source = LyricsSource::youtube;
    QString title;                  // the title to search with
    std::optional<QString> artist;  // absent when the player gives none
    QString rawTitle;               // the title as the player reported it
    QString url;                    // page or track address; empty when none
    std::optional<QString> videoID; // YouTube video id (or a source's track id)
    std::optional<double> duration; // seconds; present only when above 0
    bool isPlaying = false;
    std::optional<QString> album;

    // The song's identity for the result cache and the persisted per-song
    // timing offsets. Stored on disk, so the three forms, their separators
    // and their order must never change.
    QString songKey() const
    {
        const QString prefix = toString(source);
        if (videoID) {
            const QString id = cleaned(*videoID);
            if (!id.isEmpty()) {
                return prefix + QLatin1Char(':') + id;
            }
        }
        const QString address = cleaned(url);
        if (!address.isEmpty()) {
            return prefix + QLatin1String(":url:") + Normalizer::stableHash(address);
        }
        const QString meta = (artist ? cleaned(*artist) : QString()) + QLatin1Char('|') + cleaned(title)
                             + QLatin1Char('|') + roundedSecondsText(duration);
        return prefix + QLatin1String(":meta:") + Normalizer::stableHash(meta);
    }

    // Whole seconds, halves away from zero, as a decimal integer; absent or
    // non-finite durations count as 0. Formatted from the rounded double so
    // that no value ever goes through an integer conversion.
    static QString roundedSecondsText(std::optional<double> seconds)
    {
        if (!seconds || !std::isfinite(*seconds)) {
            return QStringLiteral("0");
        }
        double whole = std::round(*seconds);
        if (whole == 0.0) {
            whole = 0.0; // no "-0"
        }
        return QString::number(whole, 'f', 0);
    }

    static QString cleaned(const QString& text) { return text.trimmed().toLower(); }

    friend bool operator==(const LyricsTrackContext& a, const LyricsTrackContext& b)
    {
        return a.source == b.source && Text::canonicalEqual(a.title, b.title) && sameText(a.artist, b.artist)
               && Text::canonicalEqual(a.rawTitle, b.rawTitle) && Text::canonicalEqual(a.url, b.url)
               && sameText(a.videoID, b.videoID) && a.duration == b.duration && a.isPlaying == b.isPlaying
               && sameText(a.album, b.album);
    }
    friend bool operator!=(const LyricsTrackContext& a, const LyricsTrackContext& b) { return !(a == b); }

private:
    static bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
    {
        if (a.has_value() != b.has_value()) {
            return false;
        }
        return !a || Text::canonicalEqual(*a, *b);
    }
};

} // namespace larkspin
