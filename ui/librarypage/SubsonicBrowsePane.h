#pragma once

#include "core/async/TaskSlot.h"
#include "ui/librarypage/KeyedListModel.h"

#include <QString>

namespace larkspin {

class LibraryPageModel;
class SubsonicStore;

// The library page's Subsonic browse levels: the server's artists and an
// artist's albums as rows, and opening one. Nothing shows while Subsonic
// is not built.
class SubsonicBrowsePane {
public:
    explicit SubsonicBrowsePane(LibraryPageModel& page);

    KeyedListModel* rows() { return &rows_; }
    bool loading() const;
    QString emptyText() const;
    void refresh();
    void openArtists();
    void rowClicked(const QString& key);
    // Stops opening a level (the page left the screen).
    void reset();

private:
    SubsonicStore* store() const;

    LibraryPageModel& page_;
    KeyedListModel rows_;
    TaskSlot task_;
};

} // namespace larkspin
