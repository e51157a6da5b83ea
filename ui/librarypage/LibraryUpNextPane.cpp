/*
 * Turns the play queue into keyed rows and carries clicks, removals and drops on those rows back
 * to it. refresh() takes a snapshot and builds the rows from it; the other actions look their key
 * up in that same snapshot, so they act on what the rows show until the next refresh. Before the
 * first refresh there is no snapshot, and every key is unknown.
 */
#include "ui/librarypage/LibraryUpNextPane.h"

#include "nowplaying/NowPlayingService.h"
#include "ui/librarypage/LibraryPageModel.h"
#include "ui/librarypage/LibraryPageRows.h"
#include "ui/librarypage/LibraryPageSources.h"
#include "ui/librarypage/TrackRowPolicy.h"
#include "ui/librarypage/UpNextPolicy.h"

namespace larkspin {

namespace U = UpNextPolicy;
namespace R = LibraryPageRows;

LibraryUpNextPane::LibraryUpNextPane(LibraryPageModel& page)
    : page_(page)
    , rows_(R::roles())
{
}

const LibraryPageServices& LibraryUpNextPane::s() const
{
    return page_.services();
}

void LibraryUpNextPane::refresh()
{
    snapshot_ = s().queue.snapshot();
    const QList<QueueItem> visible = U::visibleItems(*snapshot_);
    // The pending run and the playing state are read once, before the loop, so all rows are built
    // from the same reading.
    const U::PendingRun run{s().queue.pendingRun(), s().queue.pendingRunSource()};
    const bool playing = s().nowPlaying.displayState().state == QLatin1String("playing");
    QList<KeyedListModel::Row> rows;
    for (const QueueItem& item : visible) {
        KeyedListModel::Row row = R::trackRow(item.id(), item.track(), page_.isFlashing(item.id()));
        const bool current = U::isCurrent(*snapshot_, item);
        // The current song has no remove button even when the queue allows removal: canRemove true
        // and current true gives false.
        const bool removable = snapshot_->capabilities().canRemove && !current;
        const U::RowButton button = U::rowButton(current, playing);
        row[R::rActive] = current;
        row[R::rLabel] = U::sectionLabel(*snapshot_, item, run).value_or(QString());
        row[R::rCanRemove] = removable;
        row[R::rRemoveSymbol] = QStringLiteral("minus.circle");
        row[R::rRemoveLabel] = QStringLiteral("Remove from Up Next");
        row[R::rTrailing] = TrackRowPolicy::trailingReservation(removable, false);
        row[R::rButtonSymbol] = button.symbol;
        row[R::rButtonHelp] = button.help;
        row[R::rDragPayload] = U::dragPayload(*snapshot_, item);
        row[R::rPlaylistID] = item.id();
        rows.append(std::move(row));
    }
    rows_.setRows(std::move(rows));
    const QString empty = visible.isEmpty() ? U::emptyText(*snapshot_) : QString();
    if (empty != emptyText_) {
        emptyText_ = empty;
    }
    emit page_.upNextChanged();
}

// Searches the snapshot's whole item list, not just the visible rows. An item coming back also
// proves that snapshot_ is set, which the callers rely on when they dereference it.
std::optional<QueueItem> LibraryUpNextPane::queueItemForKey(const QString& key) const
{
    if (!snapshot_) {
        return std::nullopt;
    }
    for (const QueueItem& item : snapshot_->items()) {
        if (item.id() == key) {
            return item;
        }
    }
    return std::nullopt;
}

void LibraryUpNextPane::clicked(const QString& key)
{
    const auto item = queueItemForKey(key);
    if (!item) {
        return;
    }
    if (U::isCurrent(*snapshot_, *item)) {
        s().nowPlaying.send(PlayerAction::toggle);
    } else {
        s().queue.jump(*item);
    }
}

void LibraryUpNextPane::remove(const QString& key)
{
    const auto item = queueItemForKey(key);
    // Repeats the test that refresh() used for the button, so a call for the current song does
    // nothing.
    if (item && snapshot_->capabilities().canRemove && !U::isCurrent(*snapshot_, *item)) {
        s().queue.remove(*item);
    }
}

bool LibraryUpNextPane::drop(const QString& targetKey, const QString& payload)
{
    // The drop highlight goes first, so it is cleared even when the drop is refused below.
    page_.setDropTargetID({});
    const auto target = queueItemForKey(targetKey);
    if (!target) {
        return false;
    }
    const auto move = U::dropMove(*snapshot_, *target, payload);
    return move && s().queue.move(move->first, move->second);
}

} // namespace larkspin
