#pragma once

#include "core/PlaybackSource.h"
#include "settings/PlayerLayout.h"

#include <QString>

#include <optional>

// The rules of the motion-artwork controller: when no video is sought, the
// key that tells one resolution from the next, which iTunes match is trusted,
// which link is credited, and the log lines. Pure.
namespace larkspin::MotionArtworkPolicy {

// An iTunes match below this score is not trusted to name the album.
inline constexpr double kMinimumScore = 145;

struct Conditions {
    bool enabled = false;
    PlayerLayout layout = PlayerLayout::compact;
    PlaybackSource source = PlaybackSource::youtube;
    bool reduceMotion = false;
    bool lowPower = false;
};

// Why no video is sought, in the order the rules are asked; none when one is.
std::optional<QString> skipReason(const Conditions& conditions);

// One resolution per key: the source, the track key and the names, unchanged.
QString key(PlaybackSource source, const QString& trackKey, const QString& track, const QString& artist,
            const QString& album);

bool confident(double score);

// The album page credited under the video: the catalogue's own, else the
// iTunes match's; none when both are blank.
std::optional<QString> attributionLink(const QString& catalogueLink, const QString& matchLink);

QString skipLine(const QString& reason);
QString noMatchLine(const QString& track);
// The score is written as a whole number, its fraction dropped.
QString lowConfidenceLine(double score, const QString& track);

} // namespace larkspin::MotionArtworkPolicy
