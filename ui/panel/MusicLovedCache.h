#pragma once

#include <QObject>

#include "core/async/TaskSlot.h"

#include <QString>

#include <optional>
#include <stop_token>

namespace larkspin {

class MusicLovedFlags;

// The Music app's loved flag of the song the heart shows, as last read or
// written. The app answers late, so every answer carries the persistent ID it
// was asked for and is dropped when the heart has moved on to another song:
// an old song's flag never lands on the new one. Main thread.
class MusicLovedCache : public QObject {
    Q_OBJECT
public:
    explicit MusicLovedCache(MusicLovedFlags& flags, QObject* parent = nullptr);

    // The flag of the song asked about last; none while it is not known.
    std::optional<bool> loved() const { return loved_; }

    // Reads the flag of the song with this persistent ID again. None (another
    // source, or a Music song without one) forgets the flag.
    void refresh(const std::optional<QString>& persistentID);
    // The click: shows `loved` at once and writes it to the app; a refused
    // write forgets the flag. Without a persistent ID only forgets it.
    void write(const std::optional<QString>& persistentID, bool loved);

signals:
    void changed();

private:
    QCoro::Task<> read(QString persistentID, std::stop_token stop);
    QCoro::Task<> store(QString persistentID, bool loved, std::stop_token stop);
    // Whether an answer asked for `persistentID` still belongs to the song shown.
    bool isCurrent(const QString& persistentID, const std::stop_token& stop) const;
    void setLoved(std::optional<bool> loved);

    MusicLovedFlags& flags_;
    // The song the flag is about; none when no flag is wanted.
    std::optional<QString> songID_;
    std::optional<bool> loved_;
    TaskSlot reading_;
    TaskSlot writing_;
};

} // namespace larkspin
