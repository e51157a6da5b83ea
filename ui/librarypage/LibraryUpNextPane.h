#pragma once

#include "core/QueueItem.h"
#include "core/QueueSnapshot.h"
#include "ui/librarypage/KeyedListModel.h"

#include <QString>

#include <optional>

namespace larkspin {

class LibraryPageModel;
struct LibraryPageServices;

// The library page's Up Next pane: the active source's queue from its
// current song as rows, with their section labels, and jumping to,
// removing and moving a row through the queue facade.
class LibraryUpNextPane {
public:
    explicit LibraryUpNextPane(LibraryPageModel& page);

    KeyedListModel* rows() { return &rows_; }
    QString emptyText() const { return emptyText_; }
    void refresh();
    void clicked(const QString& key);
    void remove(const QString& key);
    bool drop(const QString& targetKey, const QString& payload);

private:
    const LibraryPageServices& s() const;
    std::optional<QueueItem> queueItemForKey(const QString& key) const;

    LibraryPageModel& page_;
    KeyedListModel rows_;
    QString emptyText_;
    std::optional<QueueSnapshot> snapshot_;
};

} // namespace larkspin
