#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

namespace larkspin {

// The system's now-playing information: what the desktop's own media controls
// show, and the transport commands they send back. On Linux this is an MPRIS
// player on the session bus.
class SystemNowPlaying : public QObject {
    Q_OBJECT
public:
    struct Info {
        QString title;
        QString artist;
        QString album;
        double elapsed = 0;  // seconds
        double duration = 0; // seconds
        double rate = 0;     // the speed while playing, else 0
        double speed = 1;    // the speed it plays at, also while paused
        // Nothing is loaded to go on with (the queue ran out, or the source
        // has nothing): the track shown is only what played last.
        bool stopped = false;
        std::optional<QImage> artwork;
        // Where the artwork came from (file or web address), for players that
        // pass a reference instead of pixels.
        QString artworkReference;

        bool operator==(const Info&) const = default;
    };

    enum class Command { play, pause, togglePlayPause, next, previous };

    // How the source repeats, in the desktop's terms.
    enum class Loop { none, track, playlist };

    // The shuffle, repeat and volume of the source that plays; each is none
    // where that source has none, and the desktop then cannot change it.
    struct Modes {
        std::optional<bool> shuffle;
        std::optional<Loop> loop;
        std::optional<double> volume; // 0 ... 1

        bool operator==(const Modes&) const = default;
    };

    using QObject::QObject;
    ~SystemNowPlaying() override = default;

    // Replaces whatever was published before.
    virtual void setNowPlayingInfo(const Info& info) = 0;
    // Replaces the modes published before; a player without them ignores it.
    virtual void setModes(const Modes& modes) { static_cast<void>(modes); }

signals:
    void commandReceived(larkspin::SystemNowPlaying::Command command);
    void seekRequested(double seconds);
    // Only for a mode the published Modes have.
    void shuffleRequested(bool on);
    void loopRequested(larkspin::SystemNowPlaying::Loop loop);
    void volumeRequested(double level);
};

} // namespace larkspin
