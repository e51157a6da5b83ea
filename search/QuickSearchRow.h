/*
 * Describes one row of a quick search list as a plain value with an id, a kind, an optional header
 * and a payload. The static makers set the kind together with the payload that belongs to it and
 * leave the other payload fields at their defaults. Code that reads a row must therefore look at
 * its kind first, since a default target or step looks like a real one.
 */
#pragma once

#include "core/Track.h"
#include "search/QuickSearchNextStepPolicy.h"
#include "search/RecognitionPolicy.h"
#include "sources/youtube/YouTubeSearchFallbackPolicy.h"

#include <QString>

#include <optional>

namespace larkspin {

// One row of a quick-search surface.
struct QuickSearchRow {
    // The kind names the payload to read: track and target use the fields of the same name,
    // youtubeWebFallback uses refusal, nextStep uses step, and youtubeHint has none.
    enum class Kind { track, target, youtubeWebFallback, nextStep, youtubeHint };

    QString id;
    Kind kind = Kind::track;
    std::optional<QString> header;
    // The payload of the kind.
    Track track;
    RecognitionPolicy::Target target = RecognitionPolicy::Target::youtube;
    YouTubeSearchFallbackPolicy::Refusal refusal = YouTubeSearchFallbackPolicy::Refusal::unavailable;
    QuickSearchNextStepPolicy::Step step = QuickSearchNextStepPolicy::Step::searchSpotifyApp;

    // Compares the unused payload fields too; they match between rows from the same maker because
    // they keep their defaults.
    bool operator==(const QuickSearchRow&) const = default;

    static QuickSearchRow make(QString id, Kind kind, std::optional<QString> header = std::nullopt)
    {
        QuickSearchRow row;
        row.id = std::move(id);
        row.kind = kind;
        row.header = std::move(header);
        return row;
    }
    static QuickSearchRow ofTrack(QString id, Track track, std::optional<QString> header = std::nullopt)
    {
        QuickSearchRow row = make(std::move(id), Kind::track, std::move(header));
        row.track = std::move(track);
        return row;
    }
    static QuickSearchRow ofTarget(RecognitionPolicy::Target target)
    {
        QuickSearchRow row = make(QStringLiteral("target-") + RecognitionPolicy::toString(target), Kind::target);
        row.target = target;
        return row;
    }
    // The id is fixed, so fallbacks with different refusals share an id but don't compare equal.
    static QuickSearchRow webFallback(YouTubeSearchFallbackPolicy::Refusal refusal)
    {
        QuickSearchRow row = make(QStringLiteral("youtube-web-fallback"), Kind::youtubeWebFallback);
        row.refusal = refusal;
        return row;
    }
    static QuickSearchRow ofStep(QuickSearchNextStepPolicy::Step step)
    {
        QuickSearchRow row = make(QStringLiteral("next-step-") + QuickSearchNextStepPolicy::toString(step), Kind::nextStep);
        row.step = step;
        return row;
    }
    static QuickSearchRow hint() { return make(QStringLiteral("youtube-hint"), Kind::youtubeHint); }

    // Points the row takes in the list: its kind's height and 22 for a header.
    double height() const;
};

// A track's identity for matching and merging: its video id, else its id.
inline const QString& resultKey(const Track& track) { return track.videoID.isEmpty() ? track.id : track.videoID; }

} // namespace larkspin
