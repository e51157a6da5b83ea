#pragma once

#include "ui/panel/PanelInputs.h"

#include <QString>

// Which cover the panel's accent colour is taken from. Pure; any thread.
namespace larkspin::PanelAccentPolicy {

// The cover's address, else the thumbnail of the YouTube video the song's
// address names, else empty.
QString accentArtworkAddress(const PlayerState& display);

// Changes with the song's refresh address, its cover's path and address and
// the source, so a new song, cover or source asks again and a repeated
// notice for the same cover costs nothing.
QString accentKey(const PanelInputs& in);

} // namespace larkspin::PanelAccentPolicy
