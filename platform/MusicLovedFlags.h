#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace larkspin {

// The Music app's own "loved" flag of a track of its library, named by the
// track's persistent ID. Both calls may take a while: the app answers when it
// gets to it.
class MusicLovedFlags {
public:
    virtual ~MusicLovedFlags() = default;

    // None when the app gives no flag (not running, no such track).
    virtual QCoro::Task<std::optional<bool>> fetchLoved(QString persistentID) = 0;
    // False when the flag could not be written.
    virtual QCoro::Task<bool> setLoved(QString persistentID, bool loved) = 0;
};

} // namespace larkspin
