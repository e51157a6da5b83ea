#pragma once

#include "core/PlaybackSource.h"
#include "core/QueueItem.h"
#include "core/QueueSnapshot.h"
#include "core/Track.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

// One source's queue as Up Next reads and edits it; each source implements
// it once, beside the store that owns the list. Indexes are positions in the
// source's own list. Every edit answers false, with nothing changed, when it
// cannot be done; the facade has already checked the snapshot's capabilities.
class SourceQueue : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual PlaybackSource source() const = 0;

    // The list with its capabilities, limitation and title; an empty queue
    // gives the source's placeholder.
    virtual QueueSnapshot snapshot() const = 0;
    // The header's title, also while the list itself is still empty.
    virtual std::optional<QString> title() const = 0;
    virtual std::optional<Track> peekNext() const = 0;
    // Whether a track may be added now: there is a list, or the source can
    // start one from the song playing now.
    virtual bool canInsert() const = 0;

    virtual bool jump(const QueueItem& item) = 0;
    virtual bool remove(qsizetype index) = 0;
    // The user's drag: the entry at `from` ends at `to`.
    virtual bool move(qsizetype from, qsizetype to) = 0;
    // Puts the track at `at`. One already queued (at `queuedAt`) is moved
    // there, never copied. Into an empty queue it starts one after the song
    // playing now, where the source can.
    virtual bool insert(const Track& track, std::optional<qsizetype> queuedAt, qsizetype at) = 0;
    virtual void clear(const QString& reason) = 0;
    // Previous (-1) or next (+1) within the queue, for the sources whose
    // queue the facade steps itself; false leaves the step to the source's
    // player. willChangeTrack runs just before the track changes.
    virtual bool step(int direction, const std::function<void()>& willChangeTrack) = 0;

signals:
    // The source changes its queue on its own and says so first; the facade
    // re-reads on the next turn.
    void aboutToChange();
};

} // namespace larkspin
