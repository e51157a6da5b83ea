#pragma once

#include "core/Playlist.h"
#include "library/RecentTrack.h"
#include "ui/librarypage/KeyedListModel.h"
#include "ui/librarypage/LibraryListPolicy.h"

#include <QList>
#include <QString>

namespace larkspin {

class LibraryPageModel;
struct LibraryPageServices;

// The library page's library list: Up Next's entry, the recents, and the
// active source's sections and playlists with their play controls, as rows
// (LibraryListPolicy says which), the next song's line, and the recents'
// play and queue actions.
class LibraryListPane {
public:
    explicit LibraryListPane(LibraryPageModel& page);

    KeyedListModel* rows() { return &rows_; }
    QString nextTitle() const { return nextTitle_; }
    QString nextArtURL() const { return nextArtURL_; }
    void refresh();
    void recentClicked(int index);
    void recentQueue(int index, bool next);

private:
    const LibraryPageServices& s() const;
    KeyedListModel::Row playlistRow(const LibraryListPolicy::Row& row, const Playlist& playlist) const;

    LibraryPageModel& page_;
    KeyedListModel rows_;
    QString nextTitle_;
    QString nextArtURL_;
    // The recents the rows show, by their index.
    QList<RecentTrack> shownRecents_;
};

} // namespace larkspin
