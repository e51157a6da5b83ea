#pragma once

#include "core/PlaybackSource.h"

#include <QList>
#include <QString>

#include <optional>

// Which number each source answers to on the quick-search surfaces
// (Ctrl+1, Ctrl+2 …): the sources the panel's source picker offers, numbered
// in the picker's order, so that no number is left for a source this system
// does not offer. Pure.
namespace larkspin::QuickSearchSourceNumberPolicy {

// What decides whether a source is offered at all. Whether an offered
// source can be searched now is its own QuickSearchSource's to say.
struct Offered {
    bool musicInstalled = false;
    bool selfHostedEnabled = false;
    bool localFilesEnabled = false;
};

// YouTube, the Music app where it is installed, Spotify, the server when its
// switch is on, Local Files when its switch is on.
QList<PlaybackSource> numberedSources(const Offered& offered);
// `number` counts from 1; none past the last offered source.
std::optional<PlaybackSource> sourceAt(const Offered& offered, int number);
std::optional<int> numberOf(const Offered& offered, PlaybackSource source);
// "Ctrl+2"; empty for a source that is not offered.
QString keyHint(const Offered& offered, PlaybackSource source);

} // namespace larkspin::QuickSearchSourceNumberPolicy
