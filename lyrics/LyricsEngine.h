#pragma once

#include "lyrics/LyricsClockAnchor.h"
#include "lyrics/LyricsConsumer.h"
#include "lyrics/LyricsResult.h"
#include "lyrics/LyricsState.h"
#include "lyrics/LyricsTrackContext.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace QCoro {
template <typename T> class Task;
}

namespace larkspin {

class Clock;
class LyricsProviding;
class TaskSlot;

// Turns the song that plays into published lyrics for every lyrics surface:
// follows the reported song while a consumer needs lyrics, looks it up after
// a settling delay, caches answers, probes availability for the panel, and
// keeps its own playback clock, the active line and per-song timing offsets.
// Main thread only; every time rule runs on the injected clock.
class LyricsEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool currentTrackHasLyrics READ currentTrackHasLyrics NOTIFY currentTrackHasLyricsChanged)
    Q_PROPERTY(bool currentTrackHasSyncedLyrics READ currentTrackHasSyncedLyrics NOTIFY
                   currentTrackHasSyncedLyricsChanged)
    Q_PROPERTY(bool prefersEnglishLetters READ prefersEnglishLetters WRITE setPrefersEnglishLetters NOTIFY
                   prefersEnglishLettersChanged)

public:
    static constexpr auto kOffsetsKey = "LarkspinLyricsSongOffsets";
    static inline const QString kFailureMessage = QStringLiteral("Couldn\u2019t load lyrics");
    static constexpr int kCacheLimit = 200;

    // Reads the persisted offsets (QSettings, key kOffsetsKey); starts nothing.
    LyricsEngine(LyricsProviding& provider, Clock& clock, QObject* parent = nullptr);
    ~LyricsEngine() override;

    const LyricsState& state() const { return state_; }
    bool currentTrackHasLyrics() const { return currentTrackHasLyrics_; }
    bool currentTrackHasSyncedLyrics() const { return currentTrackHasSyncedLyrics_; }
    const QSet<LyricsConsumer>& consumers() const { return consumers_; }
    bool prefersEnglishLetters() const { return prefersEnglishLetters_; }
    void setPrefersEnglishLetters(bool value);

    // Track following and fetching.
    void addConsumer(LyricsConsumer consumer, const std::optional<LyricsTrackContext>& context, double currentTime,
                     bool isAdPlaying);
    void removeConsumer(LyricsConsumer consumer);
    void update(const std::optional<LyricsTrackContext>& context);
    void followPlayback(const std::optional<LyricsTrackContext>& context, bool isPlaying, double position,
                        bool isAdPlaying);
    void retry();
    // The panel is about to change the song: drop the one followed and show
    // loading until the next update; only while someone needs lyrics.
    void prepareForTrackChange();
    void refreshAvailability(const std::optional<LyricsTrackContext>& context);

    // Playback clock and offsets.
    void setPlaying(bool playing);
    void updatePlaybackTime(double time, bool isAdPlaying, bool userSeek);
    void adjustOffset(double delta);
    void resetOffset();
    // `at` in wall milliseconds since 1970, as Clock::TimePoint.
    double activeLineWipeProgress(std::chrono::sys_time<std::chrono::milliseconds> at) const;
    LyricsClockAnchor clockAnchor() const;
    bool isPlayingForSync() const { return isPlayingForSync_; }
    bool isAdPlaying() const { return isAdPlaying_; }
    double currentTime() const { return currentTime_; }
    // Seconds until the ticker next looks; none when it has nothing to wait for.
    std::optional<double> nextSyncDelay() const;
    bool isTickerRunning() const;
    int cachedSongCount() const { return int(resultCache_.size()); }
    bool hasCachedAnswer(const QString& songKey) const { return resultCache_.contains(songKey); }

    static QString searchMetadataSignature(const LyricsTrackContext& context);

signals:
    void stateChanged();
    void currentTrackHasLyricsChanged();
    void currentTrackHasSyncedLyricsChanged();
    void prefersEnglishLettersChanged();
    // A jump while paused: observers that extrapolate should re-read the clock.
    void clockChanged();
    // isPlayingForSync() or isAdPlaying() changed.
    void syncFlagsChanged();

private:
    enum class CacheLookup { nothing, result, notFound };

    void deactivate();
    void clearForMissingTrack();
    void startFetch(const LyricsTrackContext& context, std::chrono::milliseconds debounce);
    QCoro::Task<void> runFetch(LyricsTrackContext context, std::chrono::milliseconds debounce, qint64 generation,
                           std::stop_token token);
    QCoro::Task<void> runProbe(LyricsTrackContext context, QString songKey, QString signature, std::stop_token token);
    void applyCachedResult(const std::optional<LyricsResult>& answer, const LyricsTrackContext& context);
    // What a fetch for the song of `key` found, once shown: a line of the log.
    void logFetched(const std::optional<LyricsResult>& answer, const QString& key) const;
    CacheLookup usableCachedResult(const LyricsTrackContext& context);
    void cacheResult(const std::optional<LyricsResult>& answer, const QString& key, const QString& signature);
    bool isLatestProbe(const QString& songKey, const QString& signature) const;
    bool followsSong(const QString& songKey) const;

    void publish(LyricsState next);
    void publishPlain(LyricsStatus status, std::optional<QString> songKey, std::optional<QString> error = {});
    void publishResult(const LyricsResult& result, const QString& songKey);
    void setFlags(bool hasLyrics, bool hasSynced);
    // The clock starts over at `position` of the song `songKey` (none
    // without a song).
    void clockReset(double position, bool isAdPlaying, std::optional<QString> songKey);
    void setSyncFlags(bool playing, bool adPlaying);
    double nowSeconds() const;
    double estimatedPosition(double now) const;

    void applyActiveLine(double time, bool allowRegression);
    void startSyncTicker();
    QCoro::Task<void> runTicker(std::stop_token token);
    void persistOffsetForCurrentSong();
    void loadOffsets();
    void setSessionOffset(double offset);

    LyricsProviding& provider_;
    Clock& clock_;

    LyricsState state_;
    bool currentTrackHasLyrics_ = false;
    bool currentTrackHasSyncedLyrics_ = false;
    std::optional<LyricsTrackContext> currentContext_;
    std::unique_ptr<TaskSlot> fetchTask_;
    qint64 generation_ = 0;
    QSet<LyricsConsumer> consumers_;
    double currentTime_ = 0;
    bool isAdPlaying_ = false;
    double sessionOffset_ = 0;
    double positionSampleAt_ = 0;
    bool isPlayingForSync_ = false;
    struct HeldSample {
        double time;
        double at;
    };
    std::optional<HeldSample> pendingBackwardSample_;
    // The song whose position the clock holds. It can differ from the song
    // followed: the panel reports the next song (update) before the feed
    // brings its first position.
    std::optional<QString> clockSongKey_;
    std::unique_ptr<TaskSlot> syncTicker_;
    std::unique_ptr<TaskSlot> availabilityTask_;
    std::optional<QString> availabilitySongKey_;
    std::optional<QString> availabilitySignature_;
    QHash<QString, std::optional<LyricsResult>> resultCache_;
    QStringList resultCacheOrder_;
    QHash<QString, QString> resultSignatures_;
    QMap<QString, double> songOffsets_;
    bool prefersEnglishLetters_ = false;
};

} // namespace larkspin
