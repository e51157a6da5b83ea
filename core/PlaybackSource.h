#pragma once

#include "core/async/Result.h"

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace larkspin {

// The one playback source that is active at a time. The string forms are
// stored in settings, history, favourites and queue item identifiers, so they
// must never change.
enum class PlaybackSource {
    youtube,
    music,
    subsonic,
    spotify,
    localFiles,
};

// The stored string form, e.g. "local_files".
QString toString(PlaybackSource source);

// Exact match on the string form: no trimming, letter case significant. The
// legacy "navidrome" is not accepted here; readers of old data map it first.
std::optional<PlaybackSource> playbackSourceFromString(QStringView text);

// Every source, in declaration order.
const std::array<PlaybackSource, 5>& allPlaybackSources();

// Hashes like the string form, so a source and its text land in the same bucket.
std::size_t qHash(PlaybackSource source, std::size_t seed = 0) noexcept;

// JSON form: a single JSON string holding the string form.
QJsonValue toJson(PlaybackSource source);
Result<PlaybackSource> playbackSourceFromJson(const QJsonValue& value);

} // namespace larkspin
