/*
 * Builds a queue snapshot, keeping the current index only when it points into the list.
 */
#include "core/QueueSnapshot.h"

#include <utility>

namespace larkspin {

QueueSnapshot::QueueSnapshot(PlaybackSource source, QueueTier tier, QList<QueueItem> items,
                             std::optional<qint64> currentIndex, QueueLimitation limitation,
                             QueueCapabilities capabilities, std::optional<QString> title)
    : m_source(source)
    , m_tier(tier)
    , m_items(std::move(items))
    , m_limitation(limitation)
    , m_capabilities(capabilities)
    , m_title(std::move(title))
{
    // Measured against m_items, as items has been moved from; index 3 with three entries leaves
    // m_currentIndex empty.
    if (currentIndex && *currentIndex >= 0 && *currentIndex < m_items.size()) {
        m_currentIndex = currentIndex;
    }
}

} // namespace larkspin
