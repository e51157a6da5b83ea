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
        double rate = 0;     // 1 while playing, else 0
        std::optional<QImage> artwork;
        // Where the artwork came from (file or web address), for players that
        // pass a reference instead of pixels.
        QString artworkReference;

        bool operator==(const Info&) const = default;
    };

    enum class Command { play, pause, togglePlayPause, next, previous };

    using QObject::QObject;
    ~SystemNowPlaying() override = default;

    // Replaces whatever was published before.
    virtual void setNowPlayingInfo(const Info& info) = 0;

signals:
    void commandReceived(larkspin::SystemNowPlaying::Command command);
    void seekRequested(double seconds);
};

} // namespace larkspin
