#pragma once

#include "core/async/Clock.h"
#include "sources/music/MusicAppControl.h"
#include "sources/music/MusicScripts.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <deque>
#include <stop_token>

namespace larkspin::test {

// The Music app as the driver finds it through MusicAppControl, kept as
// plain state the test sets and reads: what plays, what comes next and
// before, the library, the repeat mode, consent. Every call answers at once
// from that state and is recorded in `calls`; the driver's own command texts
// are recorded in `scripts`, and the skip and resume texts act as the app
// would. A test makes the app slow or silent by setting `answersReads`, and
// gives it the time its scripts take with a clock.
class FakeMusicApp final : public MusicAppControl {
public:
    // A read, play/pause or pause still waiting on the clock ends now,
    // empty, so that no caller is left suspended for good.
    ~FakeMusicApp() override { gone_.request_stop(); }

    bool running = true;
    // What a read answers while the app runs; none: a stopped app with
    // nothing loaded.
    std::optional<MusicNowPlaying> current;
    QList<MusicNowPlaying> upNext;
    QList<MusicNowPlaying> played;
    // The library by persistent ID, for metadata reads and playTrack.
    QHash<QString, MusicNowPlaying> library;
    // False: reads give no answer in time (a busy app).
    bool answersReads = true;
    bool automationDenied = false;
    MusicRepeatMode repeat = MusicRepeatMode::off;
    // The app sometimes ignores a direct repeat set; its own cycle works,
    // unless it is stuck too.
    bool ignoresRepeatSet = false;
    bool cycleStuck = false;
    // The app does not start playing on the resume text or a chosen track.
    bool ignoresPlay = false;

    // With a clock, a read takes `readTime` (or the next of `readDelays`) and
    // answers the app as it stood when the read began; a read longer than its
    // limit, or one the app does not answer, answers none at the limit.
    // Without one, every call answers at once.
    Clock* clock = nullptr;
    Clock::Duration readTime{0};
    std::deque<Clock::Duration> readDelays;
    // A playing track's position runs on from `current->position` as the
    // clock passes `positionSince`, as a real player's does.
    bool positionRuns = false;
    Clock::TimePoint positionSince;
    // What a play/pause answers when set (else what the app does), and how
    // long it takes on the clock.
    std::optional<MusicToggleResult> toggleAnswer;
    Clock::Duration toggleDelay{0};
    // How long a pause-if-playing takes on the clock.
    Clock::Duration pauseDelay{0};

    QStringList calls;
    QStringList scripts;

    QCoro::Task<std::optional<MusicNowPlaying>> fetchNowPlayingAsync(Clock::Duration timeout) override
    {
        calls << QStringLiteral("fetchNowPlaying");
        std::optional<MusicNowPlaying> reading = running ? current : std::nullopt;
        if (reading) {
            reading->repeatMode = toString(repeat);
            if (positionRuns && clock && reading->state == u"playing") {
                reading->position += static_cast<double>((clock->now() - positionSince).count()) / 1000.0;
            }
        }
        Clock::Duration delay = readTime;
        if (!readDelays.empty()) {
            delay = readDelays.front();
            readDelays.pop_front();
        }
        if (clock && (!answersReads || delay >= timeout)) {
            co_await clock->sleep(timeout, gone_.get_token());
            co_return std::nullopt;
        }
        if (!answersReads) {
            co_return std::nullopt;
        }
        if (clock && delay > Clock::Duration(0)) {
            if (!co_await clock->sleep(delay, gone_.get_token())) {
                co_return std::nullopt;
            }
        }
        co_return reading;
    }
    QCoro::Task<std::optional<MusicTrackMetadata>> fetchTrackMetadataAsync(const QString& persistentID,
                                                                          Clock::Duration) override
    {
        calls << QStringLiteral("fetchTrackMetadata ") + persistentID;
        const auto found = library.constFind(persistentID.trimmed());
        if (!answersReads || !running || found == library.cend()) {
            co_return std::nullopt;
        }
        co_return MusicTrackMetadata{found->title, found->artist, found->album};
    }
    bool lastAutomationDenied() const override { return automationDenied; }
    void runAppleScriptAsync(const QString& source) override
    {
        scripts << source;
        // Each of these launches the app first.
        if (source == MusicScripts::nextTrack() || source == MusicScripts::previousTrack() ||
            source == MusicScripts::resume() || source == MusicScripts::automationProbe()) {
            running = true;
        }
        if (!running) {
            return;
        }
        if (source == MusicScripts::nextTrack()) {
            skip(upNext, played);
        } else if (source == MusicScripts::previousTrack()) {
            skip(played, upNext);
        } else if (source == MusicScripts::resume() && current && !ignoresPlay) {
            current->state = QStringLiteral("playing");
        }
    }

    void ensureMusicRunning() override
    {
        calls << QStringLiteral("ensureMusicRunning");
        running = true;
    }
    QCoro::Task<MusicToggleResult> togglePlayPause() override
    {
        calls << QStringLiteral("togglePlayPause");
        if (clock && toggleDelay > Clock::Duration(0)) {
            if (!co_await clock->sleep(toggleDelay, gone_.get_token())) {
                co_return MusicToggleResult::failed;
            }
        }
        if (toggleAnswer) {
            co_return *toggleAnswer;
        }
        if (!running) {
            co_return MusicToggleResult::notRunning;
        }
        if (!current) {
            co_return MusicToggleResult::noContext;
        }
        const bool wasPlaying = current->state == u"playing";
        current->state = wasPlaying ? QStringLiteral("paused") : QStringLiteral("playing");
        co_return wasPlaying ? MusicToggleResult::paused : MusicToggleResult::playing;
    }
    QCoro::Task<bool> pauseIfPlaying() override
    {
        calls << QStringLiteral("pauseIfPlaying");
        if (clock && pauseDelay > Clock::Duration(0)) {
            if (!co_await clock->sleep(pauseDelay, gone_.get_token())) {
                co_return false;
            }
        }
        if (!running || !current || current->state != u"playing") {
            co_return false;
        }
        current->state = QStringLiteral("paused");
        co_return true;
    }
    void setPlayerPosition(double seconds) override
    {
        calls << QStringLiteral("setPlayerPosition %1").arg(seconds);
        if (running && current && std::isfinite(seconds)) {
            current->position = std::max(seconds, 0.0);
            if (clock) {
                positionSince = clock->now();
            }
        }
    }
    QCoro::Task<MusicRepeatMode> setRepeatMode(MusicRepeatMode mode) override
    {
        calls << QStringLiteral("setRepeatMode ") + toString(mode);
        running = true;
        if (!ignoresRepeatSet) {
            repeat = mode;
        }
        co_return repeat;
    }
    QCoro::Task<MusicRepeatMode> cycleRepeatMode() override
    {
        calls << QStringLiteral("cycleRepeatMode");
        running = true;
        if (!cycleStuck) {
            repeat = repeat == MusicRepeatMode::off ? MusicRepeatMode::all
                     : repeat == MusicRepeatMode::all ? MusicRepeatMode::one
                                                      : MusicRepeatMode::off;
        }
        co_return repeat;
    }
    QCoro::Task<MusicRepeatMode> fetchRepeatModeAsync(Clock::Duration,
                                                      std::optional<MusicRepeatMode> fallback) override
    {
        calls << QStringLiteral("fetchRepeatMode");
        if (!answersReads) {
            co_return fallback.value_or(MusicRepeatMode::off);
        }
        co_return running ? repeat : MusicRepeatMode::off;
    }
    void playTrack(const QString& persistentID, const QString& title, const std::optional<QString>& artist) override
    {
        calls << QStringLiteral("playTrack ") + persistentID;
        running = true;
        auto found = library.constFind(persistentID);
        if (found == library.cend()) {
            found = std::find_if(library.cbegin(), library.cend(), [&](const MusicNowPlaying& track) {
                return track.title == title && (!artist || track.artist == *artist);
            });
        }
        if (found != library.cend() && !ignoresPlay) {
            current = *found;
            current->state = QStringLiteral("playing");
            current->position = 0;
        }
    }

private:
    std::stop_source gone_;

    // Moves to the first track of `from`, putting the current one on `to`.
    void skip(QList<MusicNowPlaying>& from, QList<MusicNowPlaying>& to)
    {
        if (from.isEmpty()) {
            return;
        }
        if (current) {
            to.prepend(*current);
        }
        const QString state = current ? current->state : QStringLiteral("playing");
        current = from.takeFirst();
        current->state = state;
        current->position = 0;
    }
};

} // namespace larkspin::test
