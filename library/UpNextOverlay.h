#pragma once

#include <QObject>

#include "core/Playlist.h"
#include "core/Track.h"
#include "core/async/Clock.h"

#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

class PlaylistLists;
class PlaylistRun;

// The Up Next overlay ("mix-queue"): the private copy of the running list
// that takes the user's queue edits, so the list itself and its saved order
// never change. The copy lives among the custom lists and the run moves
// onto it. Main thread.
class UpNextOverlay : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        Clock& clock;
        PlaylistLists& lists;
        PlaylistRun& run;
        std::function<void(const QString& message)> log;
    };

    explicit UpNextOverlay(Dependencies deps, QObject* parent = nullptr);

    // The list the overlay was copied from; none for one started from a song.
    std::optional<QString> sourcePlaylistId() const { return sourcePlaylistId_; }
    // The overlay, copied from the running list when the run is not on it yet.
    std::optional<Playlist> materialise();
    void store(const Playlist& overlay, std::optional<qsizetype> currentIndex);
    void clear();
    // `to` is the item's final position.
    bool moveItem(qsizetype from, qsizetype to);
    bool removeItem(qsizetype index);
    void start(const Track& current, const Track& next);

signals:
    void sourceChanged();

private:
    void setSource(std::optional<QString> id);
    double nowSeconds() const { return double(deps_.clock.nowMs()) / 1000.0; }

    Dependencies deps_;
    std::optional<QString> sourcePlaylistId_;
};

} // namespace larkspin
