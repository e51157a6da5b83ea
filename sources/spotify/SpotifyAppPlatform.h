#pragma once

#include <QCoroTask>
#include <QObject>

#include <optional>

namespace larkspin {

// What one look at the system says of the Spotify app.
struct SpotifyAppProbe {
    // None when the installation was not looked up.
    std::optional<bool> installed;
    // The process of the running instance; none when no instance runs.
    std::optional<qint64> pid;

    bool operator==(const SpotifyAppProbe&) const = default;
};

// How the Spotify controller reaches the desktop app on this system. The Mac
// drives the app with scripts and asks its workspace; Linux reads and drives
// the client's media-player object on the session bus. Everything here runs
// on the main thread and never blocks it.
class SpotifyAppPlatform : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SpotifyAppPlatform() override = default;

    // Whether the app is installed (only when checkInstalled) and which
    // process runs it. The work happens off the main thread or on the bus;
    // the answer uses nothing of this object, so it may outlive it.
    virtual QCoro::Task<SpotifyAppProbe> probe(bool checkInstalled) = 0;

    // Whether pid is still the app's process: one read of the kernel's
    // process table, cheap enough for the main thread.
    virtual bool processAlive(qint64 pid) const = 0;
};

} // namespace larkspin
