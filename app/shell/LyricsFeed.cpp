/*
 * Carries the displayed song, play state and position to the lyrics engine. State and settings
 * changes run feed(), which settles whether the notch is a consumer and then hands over the whole
 * picture; ticks and seeks only move the engine's time. The engine follows playback only while it
 * has a consumer. The coordinator is asked for anew at each use, since it may be null.
 */
#include "app/shell/LyricsFeed.h"

#include "lyrics/LyricsEngine.h"
#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"

#include <algorithm>

namespace larkspin {

LyricsFeed::LyricsFeed(LyricsEngine& engine, SettingsStore& settings, std::function<NowPlayingService*()> nowPlaying,
                       std::function<bool()> adPlaying, QObject* parent)
    : QObject(parent)
    , engine_(engine)
    , settings_(settings)
    , nowPlaying_(std::move(nowPlaying))
    , adPlaying_(std::move(adPlaying))
{
}

LyricsFeed::~LyricsFeed()
{
    // Cut by hand while the members still exist; QObject's own destructor would do it only after
    // they are gone.
    for (const auto& c : connections_) {
        disconnect(c);
    }
}

// Call this once, with the coordinator already made: if it is null here, its signals stay
// unconnected, and a second call would connect everything twice.
void LyricsFeed::installSubscriptions()
{
    SettingsStore* s = &settings_;
    // Queued, so the sender finishes its change before the slot runs on a later event loop turn
    // and reads the state as it is by then.
    auto queued = [this](auto* sender, auto signal, std::function<void()> fn) {
        connections_.push_back(connect(sender, signal, this, std::move(fn), Qt::QueuedConnection));
    };
    // The feed follows the display state and its settings.
    if (NowPlayingService* np = nowPlaying_()) {
        queued(np, &NowPlayingService::displayStateChanged, [this] { feed(); });
        // The lyrics clock takes every position tick; the song's lookup above
        // follows only the state's changes.
        connections_.push_back(
            connect(np, &NowPlayingService::positionChanged, this, [this](double seconds) { followClock(seconds); }));
        // A seek is told as one: a jump back would otherwise wait for
        // readings to confirm it.
        connections_.push_back(
            connect(np, &NowPlayingService::seeked, this, [this](double seconds) { followSeek(seconds); }));
    }
    queued(s, &SettingsStore::showNotchLyricsChanged, [this] { feed(); });
    queued(s, &SettingsStore::nowPlayingDisplayChanged, [this] { feed(); });
    // The signals report only later changes, so the present state is fed once by hand.
    feed();
    // The lyric letters.
    queued(s, &SettingsStore::prefersEnglishLetterLyricsChanged,
           [this] { engine_.setPrefersEnglishLetters(settings_.prefersEnglishLetterLyrics()); });
    engine_.setPrefersEnglishLetters(settings_.prefersEnglishLetterLyrics());
}

void LyricsFeed::panelShowsLyrics()
{
    // The consumer comes before the feed: with no other consumer, feed() would otherwise skip the
    // engine. It joins without a song, which the feed then supplies.
    engine_.addConsumer(LyricsConsumer::panel, std::nullopt, 0, false);
    feed();
}

void LyricsFeed::panelHides()
{
    engine_.removeConsumer(LyricsConsumer::panel);
}

void LyricsFeed::followClock(double seconds)
{
    if (engine_.consumers().isEmpty()) {
        return;
    }
    // A position below zero counts as the start, so -0.4 goes in as 0.0. The last argument tells a
    // plain tick (false) from a seek (true).
    engine_.updatePlaybackTime(std::max(0.0, seconds), adPlaying_(), false);
    tellListener();
}

void LyricsFeed::followSeek(double seconds)
{
    if (engine_.consumers().isEmpty()) {
        return;
    }
    engine_.updatePlaybackTime(std::max(0.0, seconds), adPlaying_(), true);
}

void LyricsFeed::tellListener()
{
    NowPlayingService* np = nowPlaying_();
    if (!playbackListener_ || !np) {
        return;
    }
    playbackListener_(np->currentLyricsTrackContext(), np->displayState().state == QLatin1String("playing"),
                      adPlaying_());
}

void LyricsFeed::feed()
{
    NowPlayingService* np = nowPlaying_();
    if (!np) {
        return;
    }
    const std::optional<LyricsTrackContext> context = np->currentLyricsTrackContext();
    const PlayerState& state = np->displayState();
    // The notch takes part only with a song on display and a lane that is set and wants lyrics.
    const bool lane = context && notchLane_.wanted && notchLane_.wanted();
    np->setNotchLyricsActive(lane);
    if (lane) {
        engine_.addConsumer(LyricsConsumer::notch, context, std::max(0.0, state.position), adPlaying_());
    } else {
        engine_.removeConsumer(LyricsConsumer::notch);
    }
    // Checked after the notch has joined or left: if it was the sole consumer and has just left,
    // the engine is not fed again.
    if (!engine_.consumers().isEmpty()) {
        engine_.followPlayback(context, state.state == QLatin1String("playing"), std::max(0.0, state.position),
                               adPlaying_());
    }
    tellListener();
    // Placed last, when the engine already has this feed's song and position.
    if (notchLane_.placed) {
        notchLane_.placed();
    }
}

} // namespace larkspin
