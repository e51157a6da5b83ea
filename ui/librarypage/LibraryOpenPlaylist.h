#pragma once

#include "core/PlaybackSource.h"
#include "core/Playlist.h"
#include "core/Track.h"
#include "core/async/TaskSlot.h"
#include "ui/librarypage/KeyedListModel.h"
#include "ui/librarypage/LibraryPagePolicy.h"

#include <QList>
#include <QString>

#include <optional>
#include <stop_token>

namespace larkspin {

class LibraryPageModel;
struct LibraryPageServices;

// The library page's open playlist: its song rows, the filter typed over
// it with the server's matches for it (0.3 s after the last key), its
// state and footers, drops onto its rows and the rows' actions. Its waits
// stop when the page resets it.
class LibraryOpenPlaylist {
public:
    explicit LibraryOpenPlaylist(LibraryPageModel& page);

    KeyedListModel* rows() { return &rows_; }
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    QString openState() const { return openState_; }
    QString emptyText() const { return emptyText_; }
    bool showsPaging() const { return showsPaging_; }
    QString truncationNote() const { return truncationNote_; }
    bool showsLoadMore() const { return showsLoadMore_; }
    bool loadMoreBusy() const { return loadMoreBusy_; }
    const QList<Track>& serverMatches() const { return serverMatches_; }
    const QList<LibraryPagePolicy::TrackEntry>& entries() const { return entries_; }

    // Lists the open playlist's rows again.
    void refresh();
    // Another list opened: the filter and the matches go.
    void listChanged();
    // Another content shows: no rows, no paging.
    void clearRows();
    // Forgets the filter and stops its waits (the page left the screen).
    void reset();

    void trackClicked(const QString& key);
    void trackButton(const QString& key);
    void trackRemove(const QString& key);
    void trackQueue(const QString& key, bool next);
    bool dropOnTrack(const QString& targetKey, const QString& payload);
    void setPagingVisible(bool visible);
    void loadMoreLiked();

private:
    const LibraryPageServices& s() const;
    const LibraryPagePolicy::TrackEntry* entryForKey(const QString& key) const;
    void scheduleServerSearch(const QString& text);
    QCoro::Task<> runServerSearch(QString query, QString playlistID, PlaybackSource source, std::stop_token stop);

    LibraryPageModel& page_;
    KeyedListModel rows_;
    QString searchText_;
    QList<Track> serverMatches_;
    // The list and source the matches were searched for: dropped when either changes.
    QString serverMatchesPlaylistID_;
    PlaybackSource serverMatchesSource_ = PlaybackSource::youtube;
    TaskSlot serverSearchTask_;
    TaskSlot pagingTask_;
    QList<LibraryPagePolicy::TrackEntry> entries_;
    std::optional<Playlist> openPlaylist_;
    QString openState_;
    QString emptyText_;
    bool showsPaging_ = false;
    QString truncationNote_;
    bool showsLoadMore_ = false;
    bool loadMoreBusy_ = false;
};

} // namespace larkspin
