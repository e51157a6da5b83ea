#pragma once

#include <QObject>

#include "bridge/wire/YouTubeTabState.h"
#include "core/PlaybackSource.h"
#include "core/async/TaskSlot.h"
#include "nowplaying/extras/PlaybackExtrasBackend.h"

#include <QCoroTask>
#include <QString>

#include <map>
#include <optional>
#include <stop_token>

namespace larkspin {

class UserDefaults;

// The one place that knows the playback speed, the volume and the mute of the
// source that plays, and turns speed and volume requests into commands for
// that source's backend. It keeps a pinned speed across tracks and launches
// (when the user asks for it), owes a YouTube speed that an advert refused
// until the advert ends, and at creation undoes a mute of the Music app or
// Spotify that an earlier run left behind. Owned by the composition root;
// main thread.
class PlaybackExtrasController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY isMutedChanged)
    Q_PROPERTY(double playbackRate READ playbackRate NOTIFY playbackRateChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool pinPlaybackRate READ pinPlaybackRate WRITE setPinPlaybackRate NOTIFY pinPlaybackRateChanged)
public:
    // Not owned: each backend outlives the controller.
    using Backends = std::map<PlaybackSource, PlaybackExtrasBackend*>;

    struct Keys {
        static const QString pinPlaybackRate;
        static const QString pinnedPlaybackRate;
        static QString mutedByUs(PlaybackSource source);
        static QString lastAudibleVolume(PlaybackSource source);
    };

    // A source without a backend reads as unmuted at normal speed, with no
    // volume, and takes no commands.
    PlaybackExtrasController(UserDefaults& defaults, Backends backends, QObject* parent = nullptr);
    ~PlaybackExtrasController() override;

    bool isMuted() const { return isMuted_; }
    double playbackRate() const { return playbackRate_; }
    double volume() const { return volume_; }
    bool pinPlaybackRate() const { return pinPlaybackRate_; }
    void setPinPlaybackRate(bool pin);

    // Makes `source` the current source and reads its mute, speed and
    // volume; with a pinned speed that differs, sends it (or owes it while
    // an advert plays). A newer refresh makes an older one drop what it
    // still had to write.
    QCoro::Task<> refresh(PlaybackSource source);
    // refresh() without waiting: for views, which never await.
    void requestRefresh(PlaybackSource source);
    // The user's speed: ignored for a source without speed control and while
    // an advert refuses it.
    void setRate(double rate, PlaybackSource source);
    // Sends a level to the source; the published volume stays.
    QCoro::Task<> setVolume(double level, PlaybackSource source);
    // A volume slide's step: publishes the level (clamped to 0 ... 1) and
    // sends it, a newer step replacing one still on its way.
    void slideVolume(double level, PlaybackSource source);
    // Where a volume slide starts; none when none may start.
    std::optional<double> slideStartLevel(PlaybackSource source, bool youtubeHasTab) const;

    // A new track started on `source`: the pinned speed again, or normal speed.
    void handleTrackChange(PlaybackSource source);
    // The same, from an in-application player that replaced its item.
    void handleLocalTrackChange();
    // Every state the YouTube tab reports.
    void ingestYouTubeState(const YouTubeTabState& state);

    PlaybackSource currentSource() const { return currentSource_; }

signals:
    void isMutedChanged();
    void playbackRateChanged();
    void volumeChanged();
    void pinPlaybackRateChanged();

private:
    PlaybackExtrasBackend* backendFor(PlaybackSource source) const;
    void setMuted(bool muted);
    void setRateValue(double rate);
    void setVolumeValue(double level);
    double storedPinnedRate() const;
    QCoro::Task<bool> reconcileVolumeMute(PlaybackSource source);
    QCoro::Task<> restoreOrphanedMutes();
    void applySpeedAfterAd();

    UserDefaults& defaults_;
    Backends backends_;
    bool isMuted_ = false;
    double playbackRate_ = 1.0;
    double volume_ = 1.0;
    bool pinPlaybackRate_ = false;

    std::optional<QString> lastYouTubeVideoID_;
    bool speedOwedAfterAd_ = false;
    PlaybackSource currentSource_ = PlaybackSource::youtube;
    quint64 refreshGeneration_ = 0;
    bool hasObservedSource_ = false;

    // Stopped first in the destructor: every coroutine checks it after each wait.
    std::stop_source lifetime_;
    TaskSlot restore_;
    TaskSlot viewRefresh_;
    TaskSlot slide_;
};

} // namespace larkspin
