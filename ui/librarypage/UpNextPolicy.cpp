/*
 * Turns a queue snapshot into what a list of upcoming songs shows and allows, keeping no state
 * between calls. An item's place is judged by its own index against the snapshot's current index,
 * which may be absent. Dragging takes three steps: dragPayload hands out an item id, acceptsHover
 * screens the row under it, and dropMove turns the id back into a position. The current item takes
 * part in none of them, neither as payload nor as target.
 */
#include "ui/librarypage/UpNextPolicy.h"

#include "sources/profile/SourceProfile.h"

namespace larkspin::UpNextPolicy {

QString sourceName(PlaybackSource source)
{
    return QString::fromUtf8(profileOf(source).upNextName);
}

QList<QueueItem> visibleItems(const QueueSnapshot& snapshot)
{
    const QList<QueueItem>& items = snapshot.items();
    const auto current = snapshot.currentIndex();
    // A current index outside the list counts as no current item, so the whole list shows.
    if (current && *current >= 0 && *current < items.size()) {
        return items.mid(*current);
    }
    return items;
}

bool isCurrent(const QueueSnapshot& snapshot, const QueueItem& item)
{
    return snapshot.currentIndex() && item.index() == *snapshot.currentIndex();
}

namespace {

bool inRun(const QueueItem& item, const PendingRun& run)
{
    // Membership goes by source and track id, not by queue position; a run without a source
    // matches nothing.
    return run.source && *run.source == item.source() && run.trackIDs.contains(item.track().id);
}

} // namespace

// A label marks the start of a section, so later rows of the same section get none. With item 2
// current and items 3 and 4 in the run, 3 gets "Playing next", 4 nothing, 5 the "From" label and 6
// nothing.
std::optional<QString> sectionLabel(const QueueSnapshot& snapshot, const QueueItem& item, const PendingRun& run)
{
    // Without a current item this is 0, the head of the queue.
    const qint64 first = snapshot.currentIndex().value_or(-1) + 1;
    if (isCurrent(snapshot, item)) {
        return std::nullopt;
    }
    if (inRun(item, run)) {
        return item.index() == first ? std::optional(QStringLiteral("Playing next")) : std::nullopt;
    }
    // Beyond this point the index is at least 1, which the look at the preceding item relies on.
    if (item.index() <= 0) {
        return std::nullopt;
    }
    const QList<QueueItem>& items = snapshot.items();
    const bool afterRun = item.index() - 1 < items.size() && inRun(items[item.index() - 1], run);
    if (item.index() != first && !afterRun) {
        return std::nullopt;
    }
    // A blank title suppresses the label even for a host-reflected queue, whose label would show
    // the source's name instead.
    const QString title = snapshot.title().value_or(QString()).trimmed();
    if (title.isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("From ") +
           (snapshot.tier() == QueueTier::hostReflected ? sourceName(snapshot.source()) : title);
}

QString emptyText(const QueueSnapshot& snapshot)
{
    switch (snapshot.limitation()) {
    case QueueLimitation::none:
    case QueueLimitation::noQueue:
    case QueueLimitation::autoplayOff:
        return QStringLiteral("Nothing is queued. Play a list, or choose Play Next on a song.");
    case QueueLimitation::shuffleOrderUnknown:
        return QStringLiteral("Shuffle is on, so the order is decided as it plays.");
    case QueueLimitation::hostOwned:
        return sourceName(snapshot.source()) + QStringLiteral(" is playing its own list.");
    case QueueLimitation::spotifyOwnsQueue:
        return QStringLiteral("Spotify keeps its own queue. Play a list here to queue songs.");
    }
    return {};
}

RowButton rowButton(bool current, bool playing)
{
    if (!current) {
        return {QStringLiteral("play"), QStringLiteral("Play now")};
    }
    return playing ? RowButton{QStringLiteral("pause"), QStringLiteral("Pause")}
                   : RowButton{QStringLiteral("play"), QStringLiteral("Play")};
}

QString dragPayload(const QueueSnapshot& snapshot, const QueueItem& item)
{
    return snapshot.capabilities().canReorder && !isCurrent(snapshot, item) ? item.id() : QString();
}

bool acceptsHover(const QueueSnapshot& snapshot, const QueueItem& target)
{
    return snapshot.capabilities().canReorder && !isCurrent(snapshot, target);
}

std::optional<std::pair<int, int>> dropMove(const QueueSnapshot& snapshot, const QueueItem& target,
                                            const QString& payload)
{
    if (!acceptsHover(snapshot, target) || payload.isEmpty() || payload == target.id()) {
        return std::nullopt;
    }
    // The payload is looked up again in this snapshot, so an id that has left the queue gives no
    // move. The id found at position 4, dropped on the item with index 2, gives (4, 2).
    const QList<QueueItem>& items = snapshot.items();
    for (int p = 0; p < items.size(); ++p) {
        if (items[p].id() == payload) {
            return std::pair{p, int(target.index())};
        }
    }
    return std::nullopt;
}

} // namespace larkspin::UpNextPolicy
