#pragma once

#include "core/PlaybackSource.h"

#include <QList>
#include <QString>

#include <optional>

// The first page's three source tiles: what each says, whether it can be
// picked, and what a click does to the host's list of picks.
namespace larkspin::SourceCardPolicy {

struct Tile {
    PlaybackSource source = PlaybackSource::youtube;
    QString title;
    QString caption;
    bool disabled = false;
    bool selected = false;
    QString tooltip;
    QString accessibilityValue;
    QString accessibilityHint;
    bool operator==(const Tile&) const = default;
};

// The desktop applications the Music and Spotify tiles drive: a tile whose
// application is missing is dimmed and cannot be picked.
struct AppsInstalled {
    bool music = false;
    bool spotify = false;
};

// `browserChoice`: the YouTube road offers a Chromium browser beside Safari,
// so the tile must not promise Safari.
QList<Tile> tiles(const QList<PlaybackSource>& selection, AppsInstalled installed, bool browserChoice);

// The picks after a click on `source`'s tile: exactly that source, or none
// (no change) for a disabled tile or a source without a tile.
std::optional<QList<PlaybackSource>> click(PlaybackSource source, AppsInstalled installed);

inline constexpr const char* footnote = "Third-party logos and icons are trademarks of their respective owners.";
inline constexpr const char* spotifyBundleIdentifier = "com.spotify.client";

} // namespace larkspin::SourceCardPolicy
