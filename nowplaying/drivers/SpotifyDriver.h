#pragma once

#include "nowplaying/SourceDriver.h"
#include "shortcuts/HotKeyChord.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace larkspin {

class SettingsStore;
class SpotifyAppControl;
class SpotifyFlagStore;
class SpotifyQueueStore;
struct Track;

// The Spotify app, driven through its controller: read at the table's
// interval, after every change the controller reports and twice after each
// command.
class SpotifyDriver final : public SourceDriver {
public:
    // The poll that replaces a shown seek position with the app's own.
    static constexpr int seekPollDelayMs = 450;
    // The title shown while the app plays but names no track.
    static constexpr char standInTitle[] = "Playing on Spotify";

    // `keyLabels` names the keys of the layout in force in the status lines
    // that name a shortcut.
    SpotifyDriver(SpotifyAppControl& app, SettingsStore& settings, SpotifyFlagStore& flags,
                  KeyLabelTranslator keyLabels = {});
    ~SpotifyDriver() override;

    PlaybackSource source() const override { return PlaybackSource::spotify; }
    QCoro::Task<void> poll() override;
    PollIntervalPolicy::PollRow pollRow() const override;
    void forgetLastReading() override { lastSignature_.reset(); }
    void refreshAfterRepeatLoop() override;
    void handle(PlayerAction action) override;
    void seek(double seconds) override;
    std::optional<StatusDisplay> deadButtonFeedback() const override;
    void leave(PlaybackSource to) override;
    void enter(PlaybackSource from) override;
    void launched() override;
    std::optional<StatusDisplay> statusLines() const override;
    std::optional<QString> notice() const override { return hintMessage_; }
    bool performStatusAction(StatusDisplay::OpenAction action) override;
    LocalPlaybackSource playLogSource() const override { return LocalPlaybackSource::spotify; }
    // Plays in the Spotify app are never logged here.
    std::optional<QString> playLogKey(const PlayerState&) const override { return std::nullopt; }
    std::optional<LyricsTrackContext> lyricsContext(const PlayerState& shown, qint64 nowMs) const override;

    // Plays a track by its Spotify address, showing it at once.
    void playTrack(const QString& uri, const QString& title, const QString& artist, const QString& artworkURL);
    // Plays a listed or queued track (its Spotify address in videoID), with
    // its artwork or else its thumbnail.
    void playTrack(const Track& track);
    // The Up Next queue plays through the driver, which shows the track at
    // once, and hears every reading of the app while Spotify is the source.
    void driveQueue(SpotifyQueueStore& queue);
    // The Up Next queue: true when it took a previous or next.
    void setQueueTransportHandler(std::function<bool(PlayerAction)> handler)
    {
        queueTransportHandler_ = std::move(handler);
    }
    // Every reading, for the playback history.
    using PlaybackObserver = std::function<void(const QString& uri, double position, double duration, bool playing)>;
    void setPlaybackObserver(PlaybackObserver observer) { playbackObserver_ = std::move(observer); }

    // The transport cannot work: the app is neither running, starting nor
    // allowed to start in the background.
    bool isTransportUnavailable() const;
    static bool isTransportUnavailable(const SpotifyAppControl& app, bool backgroundLaunchEnabled);

    struct StatusLines {
        QString primary;
        std::optional<QString> secondary;
        bool operator==(const StatusLines&) const = default;
    };
    // What the app's state alone says while selected.
    std::optional<StatusLines> appStatusLines() const;
    // The one-time "now in your sources" line.
    const std::optional<QString>& hintMessage() const { return hintMessage_; }

    static QString signature(const PlayerState& state, bool running);

private:
    PlayerState readState() const;
    QCoro::Task<void> refresh(int maxAgeMs);
    QCoro::Task<void> pollAfter(std::stop_token token, Clock::Duration delay);
    QCoro::Task<void> followUpPolls(std::stop_token token, Clock::Duration first, Clock::Duration second);
    QCoro::Task<void> refreshThenPoll(std::stop_token token);
    void startFollowUpPolls(Clock::Duration first, Clock::Duration second);
    void onAppStateChanged();
    void showFirstDetectionHintIfNeeded();
    std::optional<QString> openSettingsChordName() const;

    SpotifyAppControl& app_;
    SettingsStore& settings_;
    SpotifyFlagStore& flags_;
    KeyLabelTranslator keyLabels_;
    std::vector<QMetaObject::Connection> connections_;
    // Stopped first thing in the destructor: a controller read may end
    // after the driver.
    std::stop_source lifetime_;
    std::optional<QString> lastSignature_;
    std::optional<QString> hintMessage_;
    std::function<bool(PlayerAction)> queueTransportHandler_;
    PlaybackObserver playbackObserver_;
};

} // namespace larkspin
