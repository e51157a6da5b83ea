#pragma once

#include "sources/spotify/SpotifyAppControl.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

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
enum class SpotifyTransportVerb { playPause, play, pause, next, previous };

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

    // Whether an instance runs as far as the system tells without waiting
    // (the workspace's list, the bus name's last known owner).
    virtual bool runningNow() const = 0;

    // One reading of the player; none when the app does not answer, answers
    // something unreadable or does not run.
    virtual QCoro::Task<std::optional<SpotifyAppNowPlaying>> readNowPlaying() = 0;

    // The commands. Each ends when the app has answered or its time is up;
    // a failure is not reported: the next reading shows what happened.
    virtual QCoro::Task<void> transport(SpotifyTransportVerb verb) = 0;
    // Seconds from the start of the track, 0 or more.
    virtual QCoro::Task<void> setPosition(double seconds) = 0;
    // A checked track or episode address.
    virtual QCoro::Task<void> playTrack(const QString& uri) = 0;
    // A checked playlist address, opened in the app.
    virtual QCoro::Task<void> openPlaylist(const QString& uri) = 0;
    // The app's own volume as its level 0 to 100 in text, as the app wrote
    // it; none when it does not answer.
    virtual QCoro::Task<std::optional<QString>> soundVolume() = 0;
    virtual QCoro::Task<void> setSoundVolume(int level) = 0;

    // Starts the app in the background without bringing it forward. False
    // when it cannot be started at all; a start that fails later is
    // reported by launchFailed().
    virtual bool launchHidden() = 0;
    // Brings the app to the front, starting it when it does not run. False
    // when it cannot be started at all.
    virtual bool openInFront() = 0;

    // Whether the system refused us control of the app (the Mac's automation
    // permission); never on Linux.
    virtual bool automationDenied() const { return false; }
    // Whether the system asks the user once before we may control the app
    // (the Mac's automation prompt); Linux's media interface never asks.
    virtual bool asksBeforeControl() const { return false; }

    // Whether the system tells of the app's coming and going, of its
    // player's changes and of changes where it may be installed, through
    // the signals below (the session bus and a folder watch on Linux), so
    // that nothing has to look on a timer. The Mac's workspace is watched.
    virtual bool announcesChanges() const { return false; }

signals:
    void automationDeniedChanged();
    void launchFailed(const QString& why);
    // The app took or gave up its place on the system (announcesChanges()).
    void appearanceChanged();
    // The player's state, track or position changed (announcesChanges()).
    void playerChanged();
    // A place the app may be installed in changed (announcesChanges()).
    void installPlacesChanged();
};

} // namespace larkspin
