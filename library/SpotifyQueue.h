#pragma once

#include <QObject>

#include "core/Track.h"

#include <QList>
#include <QString>

#include <optional>

namespace larkspin {

// The application's own Spotify queue, as the Up Next facade reads and edits
// it. aboutToChange goes out before every change of its tracks, position or
// title. SpotifyStoreQueue passes the Spotify queue store on as one.
class SpotifyQueue : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<Track> tracks() const = 0;
    virtual qsizetype queueIndex() const = 0;
    virtual std::optional<QString> title() const = 0;
    virtual std::optional<Track> peekNextTrack() const = 0;

    // Each plays the track it lands on; false when nothing moved or the
    // Spotify app is not running.
    virtual bool next() = 0;
    virtual bool previous() = 0;
    virtual bool jump(qsizetype index) = 0;
    virtual bool remove(qsizetype index) = 0;
    virtual bool move(qsizetype from, qsizetype to) = 0;
    virtual void append(const Track& track) = 0;
    virtual void clear(const QString& reason) = 0;

signals:
    void aboutToChange();
};

} // namespace larkspin
