#pragma once

#include "core/PlaybackSource.h"
#include "core/QueueItem.h"
#include "core/QueueLimitation.h"
#include "core/QueueSnapshot.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The Up Next pane's rules: which items it lists, their section labels, the
// empty sentence, the row button and what a drop moves. Pure functions.
namespace larkspin::UpNextPolicy {

// How the pane names a source in sentences and labels.
QString sourceName(PlaybackSource source);

// From the current item on when the snapshot has one, else every item.
QList<QueueItem> visibleItems(const QueueSnapshot& snapshot);
bool isCurrent(const QueueSnapshot& snapshot, const QueueItem& item);

// The tracks queued with Play Next that have not played yet.
struct PendingRun {
    QStringList trackIDs;
    std::optional<PlaybackSource> source;
};
// "Playing next", "From <list or source>", or none.
std::optional<QString> sectionLabel(const QueueSnapshot& snapshot, const QueueItem& item, const PendingRun& run);

QString emptyText(const QueueSnapshot& snapshot);

struct RowButton {
    QString symbol;
    QString help;
    bool operator==(const RowButton&) const = default;
};
RowButton rowButton(bool isCurrent, bool playing);

// The payload a dragged row carries: its id while it may move, else empty.
QString dragPayload(const QueueSnapshot& snapshot, const QueueItem& item);
// Whether a drag over the row marks it as the drop target.
bool acceptsHover(const QueueSnapshot& snapshot, const QueueItem& target);
// (from, to) for QueueStore::move, or none when the drop is refused.
std::optional<std::pair<int, int>> dropMove(const QueueSnapshot& snapshot, const QueueItem& target,
                                            const QString& payload);

} // namespace larkspin::UpNextPolicy
