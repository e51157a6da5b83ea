#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace larkspin {

// Where a play happened: the app's five sources and what other players play.
// The raw words are the play log's `source` column and the keys of the
// per-source scrobble switches, so they never change.
enum class LocalPlaybackSource {
    youtube,
    music,
    subsonic,
    spotify,
    localFiles,
    system,
};

// "youtube", "music", "subsonic", "spotify", "local_files", "other_apps".
QString rawValue(LocalPlaybackSource source);
// Exactly one of the six raw words; anything else is none.
std::optional<LocalPlaybackSource> localPlaybackSourceFromRaw(QStringView raw);
const std::array<LocalPlaybackSource, 6>& allLocalPlaybackSources();

} // namespace larkspin
