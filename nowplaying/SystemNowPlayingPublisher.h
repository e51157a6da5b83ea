#pragma once

#include "core/PlayerState.h"
#include "platform/SystemNowPlaying.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

// Keeps the desktop's now-playing information on what the display shows: the
// texts, the position and rate at once, the cover once its image has loaded
// (and only while it is still the shown track's).
class SystemNowPlayingPublisher : public QObject {
    Q_OBJECT
public:
    // Loads an image from a local path or a web address; `done` runs on the
    // main thread, with none when nothing could be loaded.
    using ImageLoader = std::function<void(const QString& artPath, const QString& remoteURL,
                                           std::function<void(std::optional<QImage>)> done)>;

    // `shown` is the display state, read again when an image arrives. An
    // empty `target` publishes nothing.
    SystemNowPlayingPublisher(SystemNowPlaying* target, ImageLoader loader, const PlayerState& shown,
                              QObject* parent = nullptr);

    // Publishes `state`, starting the load of its cover when that has changed.
    void update(const PlayerState& state);

    // The image at a local path, or at a web address naming a local file;
    // none elsewhere.
    static std::optional<QImage> loadLocalImage(const QString& artPath, const QString& remoteURL);

private:
    void loadArtwork(const PlayerState& state, const QString& key);
    void artworkLoaded(const QString& key, const QString& reference, std::optional<QImage> image);

    QPointer<SystemNowPlaying> target_;
    ImageLoader loader_;
    const PlayerState& shown_;

    std::optional<QImage> publishedArtwork_;
    std::optional<QString> publishedArtworkKey_;
    std::optional<QString> artworkLoadKey_;
    QString publishedArtworkReference_;
};

} // namespace larkspin
