// The library page's Up Next pane and its Subsonic browse levels.

#include "ui/librarypage/LibraryPageModel.h"

#include "library/FavoritesStore.h"
#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "ui/librarypage/LibraryPageRows.h"
#include "ui/librarypage/LibraryPageSources.h"
#include "ui/librarypage/TrackRowPolicy.h"
#include "ui/librarypage/UpNextPolicy.h"

namespace larkspin {

namespace P = LibraryPagePolicy;
namespace U = UpNextPolicy;
namespace R = LibraryPageRows;

// ---- Up Next

void LibraryPageModel::refreshUpNext()
{
    // The snapshot is kept as a member because the click, remove and drop handlers resolve their
    // row keys against it, not against the live queue.
    snapshot_ = s_.queue.snapshot();
    const QList<QueueItem> visible = U::visibleItems(*snapshot_);
    const U::PendingRun run{s_.queue.pendingRun(), s_.queue.pendingRunSource()};
    const bool playing = s_.nowPlaying.displayState().state == QLatin1String("playing");
    QList<KeyedListModel::Row> rows;
    for (const QueueItem& item : visible) {
        KeyedListModel::Row row = R::trackRow(item.id(), item.track(), flashing_.contains(item.id()));
        const bool current = U::isCurrent(*snapshot_, item);
        // The current item is never removable, even where the queue allows removal. upNextRemove
        // repeats this test, so change both together.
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
        // The payload travels with the drag and comes back to dropOnUpNext, where dropMove reads
        // it against the snapshot held at that time.
        row[R::rDragPayload] = U::dragPayload(*snapshot_, item);
        row[R::rPlaylistID] = item.id();
        rows.append(std::move(row));
    }
    upNextRows_.setRows(std::move(rows));
    const QString empty = visible.isEmpty() ? U::emptyText(*snapshot_) : QString();
    if (empty != upNextEmptyText_) {
        upNextEmptyText_ = empty;
    }
    // Sent after the rows and the empty text are in place, and on each refresh whether or not
    // anything changed, so listeners must tolerate repeats.
    emit upNextChanged();
}

// Returns nothing before the first refreshUpNext or when the key has left the snapshot. A returned
// item therefore also proves that snapshot_ is set, which the callers rely on when they
// dereference it.
std::optional<QueueItem> LibraryPageModel::queueItemForKey(const QString& key) const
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

void LibraryPageModel::upNextClicked(const QString& key)
{
    const auto item = queueItemForKey(key);
    if (!item) {
        return;
    }
    if (U::isCurrent(*snapshot_, *item)) {
        s_.nowPlaying.send(PlayerAction::toggle);
    } else {
        s_.queue.jump(*item);
    }
}

void LibraryPageModel::upNextRemove(const QString& key)
{
    const auto item = queueItemForKey(key);
    // The item is tested first because it guards the snapshot_ access. The rest is checked again
    // since a refresh may have made this the current item after the button was drawn.
    if (item && snapshot_->capabilities().canRemove && !U::isCurrent(*snapshot_, *item)) {
        s_.queue.remove(*item);
    }
}

bool LibraryPageModel::dropOnUpNext(const QString& targetKey, const QString& payload)
{
    // Cleared ahead of the early return, so a refused drop leaves no row marked as the target.
    setDropTargetID({});
    const auto target = queueItemForKey(targetKey);
    if (!target) {
        return false;
    }
    const auto move = U::dropMove(*snapshot_, *target, payload);
    // False covers three cases: an unknown target above, a payload that yields no move, and a move
    // the queue itself turns down.
    return move && s_.queue.move(move->first, move->second);
}

// ---- Subsonic browse

void LibraryPageModel::openArtists()
{
    if (SubsonicStore* subsonic = s_.subsonic) {
        browseTask_.replace([subsonic](std::stop_token) { return subsonic->library().openArtists(); });
    }
}

void LibraryPageModel::browseRowClicked(const QString& key)
{
    SubsonicStore* subsonic = s_.subsonic;
    if (!subsonic) {
        return;
    }
    if (key.startsWith(QLatin1String("artist-"))) {
        // Skips the seven characters of "artist-", so "artist-a-b" gives "a-b" with its own hyphen
        // intact. The ID must still be among the loaded artists, which also supply the title;
        // otherwise the click does nothing.
        const QString id = key.mid(7);
        for (const SubsonicArtistSummary& a : subsonic->library().browseArtists()) {
            if (a.id == id) {
                const QString name = LibraryListPolicy::artistTitle(a.name);
                browseTask_.replace([subsonic, id, name](std::stop_token) { return subsonic->library().openArtist(id, name); });
                return;
            }
        }
    } else if (key.startsWith(QLatin1String("album-"))) {
        const QString id = key.mid(6);
        for (const SubsonicAlbumSummary& a : subsonic->library().browseAlbums()) {
            if (a.id == id) {
                const QString title = LibraryListPolicy::albumOpenTitle(a.name, a.title);
                // The ID and title are captured by value because the task can outlive this call
                // and its key reference. All browse steps share browseTask_, so a newer click
                // replaces an older one.
                browseTask_.replace([subsonic, id, title](std::stop_token) { return subsonic->library().openAlbum(id, title); });
                return;
            }
        }
    }
}

} // namespace larkspin
