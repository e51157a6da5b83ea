#pragma once

#include "core/PlaybackSource.h"

#include <QString>

namespace larkspin {

// One source as the source switcher, its fan and the source menus draw it:
// its symbol, and whether it can be used now. An unavailable source is drawn
// dimmed and marked but can still be chosen; its owner decides what that
// choice does.
struct SourceSwitcherOption {
    PlaybackSource source = PlaybackSource::youtube;
    QString icon;
    bool isAvailable = false;

    // A tile's identity: the source's stored text ("local_files").
    QString id() const { return toString(source); }
    bool operator==(const SourceSwitcherOption&) const = default;
};

} // namespace larkspin
