/*
 * Ties a track to its source and queue index; all three count in equality, hash and ID, so one
 * track at two indexes makes two different items.
 */
#include "core/QueueItem.h"

#include <QHashFunctions>

#include <utility>

namespace larkspin {

QueueItem::QueueItem(Track track, PlaybackSource source, qint64 index)
    : m_track(std::move(track))
    , m_source(source)
    , m_index(index)
{
}

// Spotify, index 3 and track ID "abc" give "spotify|3|abc".
QString QueueItem::id() const
{
    return toString(m_source) + QLatin1Char('|') + QString::number(m_index) + QLatin1Char('|')
         + m_track.id;
}

bool operator==(const QueueItem& a, const QueueItem& b)
{
    return a.m_track == b.m_track && a.m_source == b.m_source && a.m_index == b.m_index;
}

std::size_t qHash(const QueueItem& item, std::size_t seed) noexcept
{
    const std::size_t trackHash = qHash(item.track(), seed);
    return qHashMulti(trackHash, qHash(item.source()), item.index());
}

} // namespace larkspin
