#pragma once

#include "nowplaying/SourceDriver.h"

#include <QString>

#include <optional>
#include <stop_token>

namespace larkspin {

class InAppPlayback;

// What the local-files and Subsonic drivers share: a player in this process,
// read at the table's interval and pushed by its store with the state, whose
// untitled readings borrow the last titled track from the source's cache.
// Commands, seeks, pauses and lyrics go the same way for both.
class InAppPlayerDriver : public SourceDriver {
public:
    QCoro::Task<void> poll() override;
    PollIntervalPolicy::PollRow pollRow() const override;
    void forgetLastReading() override { lastSignature_.reset(); }
    void refreshAfterRepeatLoop() override;
    void handle(PlayerAction action) override;
    void seek(double seconds) override;
    void leave(PlaybackSource to) override;
    std::optional<LyricsTrackContext> lyricsContext(const PlayerState& shown, qint64 nowMs) const override;
    void saveStateFiles() override;
    // While nothing plays, the player's word on why (the same the settings show).
    std::optional<StatusDisplay> statusLines() const override;

protected:
    struct Traits {
        // The log category and the prefix of the poll lines.
        QString name;
        // The reason logged for a push that names none.
        QString unnamedReason;
        // Which artwork an untitled reading borrows: the web address or the
        // local file.
        bool borrowsWebArtwork = false;
        QString cacheFileName;
        // Which lyrics the source's songs are looked up as.
        LyricsSource lyricsSource = LyricsSource::localFiles;
        // How a shown state's address names its track: this prefix, then
        // the track's identifier.
        QString trackAddressPrefix;
    };

    // Listens to the player's state changes.
    InAppPlayerDriver(InAppPlayback& player, Traits traits);
    ~InAppPlayerDriver() override;

    const std::optional<PlayerState>& cache() const { return cache_; }
    // The cache read from the state file; the player may take its song.
    void setCache(std::optional<PlayerState> cache);

    InAppPlayback& player() const { return player_; }
    // The fields whose change is worth a publish.
    virtual QString signature(const PlayerState& state) const = 0;
    // A reading published even with an unchanged signature.
    virtual bool publishesAnyway(const PlayerState& reading, const PlayerState& shown) const { return false; }

private:
    void read();
    // The store's push: why, and the state it carries.
    void onPushed(const QString& reason, const PlayerState& state);
    void consider(PlayerState state);
    // Writes the cache to the source's state file: while a song plays on,
    // only when its key changes; `whole` compares the whole content.
    void writeCache(bool whole);
    // Tells the panel when the player's stopped message changed.
    void followStoppedMessage();
    // Shows where a seek of the store's own left the song.
    void followStoreSeek(const QString& reason, const PlayerState& state);

    InAppPlayback& player_;
    Traits traits_;
    // Stopped with the driver, so that a store outliving it tells nobody.
    std::stop_source lifetime_;
    std::optional<QString> lastSignature_;
    std::optional<PlayerState> cache_;
    std::optional<QString> stoppedMessage_;
};

} // namespace larkspin
