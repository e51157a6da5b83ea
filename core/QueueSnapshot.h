#pragma once

#include "core/PlaybackSource.h"
#include "core/QueueCapabilities.h"
#include "core/QueueItem.h"
#include "core/QueueLimitation.h"
#include "core/QueueTier.h"

#include <QList>
#include <QString>

#include <optional>

namespace larkspin {

// The active source's queue at one moment. Fixed at construction; it has no
// equality of its own.
class QueueSnapshot {
public:
    // A currentIndex outside items is dropped: the snapshot then has no
    // current entry, as when nothing of the list plays.
    QueueSnapshot(PlaybackSource source, QueueTier tier, QList<QueueItem> items,
                  std::optional<qint64> currentIndex, QueueLimitation limitation,
                  QueueCapabilities capabilities, std::optional<QString> title);

    PlaybackSource source() const { return m_source; }
    QueueTier tier() const { return m_tier; }
    const QList<QueueItem>& items() const { return m_items; }
    std::optional<qint64> currentIndex() const { return m_currentIndex; }
    QueueLimitation limitation() const { return m_limitation; }
    QueueCapabilities capabilities() const { return m_capabilities; }
    const std::optional<QString>& title() const { return m_title; }

private:
    PlaybackSource m_source;
    QueueTier m_tier;
    QList<QueueItem> m_items;
    std::optional<qint64> m_currentIndex;
    QueueLimitation m_limitation;
    QueueCapabilities m_capabilities;
    std::optional<QString> m_title;
};

} // namespace larkspin
