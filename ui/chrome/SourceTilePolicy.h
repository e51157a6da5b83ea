#pragma once

#include "core/PlaybackSource.h"
#include "ui/chrome/SourceSwitcherOption.h"

#include <QString>
#include <QVariantMap>

// How a source tile of the source button and its fan names and draws its
// source. Pure functions.
namespace larkspin::SourceTilePolicy {

// "YouTube", "Apple Music", "Self-hosted", "Spotify", "Local Files".
QString tileName(PlaybackSource source);
// The name, and for an unavailable source how to get it working.
QString tileTooltip(const SourceSwitcherOption& option);
// The glyph's opacity: the tile under the pointer stands out, the others
// step back while one is.
double glyphOpacity(bool hovered, bool dimmedByOtherHover);

// The option as QML reads it: {source, icon, isAvailable, name, tooltip}.
QVariantMap toVariant(const SourceSwitcherOption& option);

} // namespace larkspin::SourceTilePolicy
