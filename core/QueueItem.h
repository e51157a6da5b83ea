#pragma once

#include "core/PlaybackSource.h"
#include "core/Track.h"

#include <QString>

#include <cstddef>

namespace larkspin {

// One entry of a source's queue. index is the entry's position in that
// source's queue; it goes back to the source to remove, jump to or move it.
class QueueItem {
public:
    QueueItem(Track track, PlaybackSource source, qint64 index);

    const Track& track() const { return m_track; }
    PlaybackSource source() const { return m_source; }
    qint64 index() const { return m_index; }

    // "<source>|<index>|<track id>", e.g. "subsonic|2|s42": the identity of a
    // row and the payload of a dragged row. Plain concatenation, nothing is
    // escaped, so compare identifiers whole and never take one apart.
    QString id() const;

    friend bool operator==(const QueueItem& a, const QueueItem& b);
    friend bool operator!=(const QueueItem& a, const QueueItem& b) { return !(a == b); }

private:
    Track m_track;
    PlaybackSource m_source;
    qint64 m_index;
};

// The track's seven fields, then the source's string form, then the index.
std::size_t qHash(const QueueItem& item, std::size_t seed = 0) noexcept;

} // namespace larkspin
