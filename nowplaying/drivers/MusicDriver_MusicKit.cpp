#include "nowplaying/drivers/MusicDriver.h"

#include "nowplaying/MusicIdentityPolicy.h"
#include "nowplaying/drivers/MusicSyncPolicy.h"
#include "sources/music/InAppMusicEngine.h"
#include "sources/music/MusicAppControl.h"
#include "sources/music/MusicKitNowPlaying.h"

#include <chrono>
#include <cmath>

namespace larkspin {

namespace {

using namespace std::chrono_literals;

// The Music app is looked at now and then for a song the user started there.
constexpr qint64 kProbeEveryMs = 4000;
// A queue just handed to the in-app player leaves the Music app playing for
// a moment: it is not taken for the user's choice.
constexpr qint64 kProbeAfterActivationMs = 1500;
constexpr Clock::Duration kMusicAppProbeTimeout = 1000ms;
// A command's effect shows in the player's state a little later.
constexpr Clock::Duration kSettleDelay = 220ms;

QString signatureOf(const MusicKitNowPlaying& s)
{
    return QStringList{QStringLiteral("musickit"), s.state, s.title, s.artist, s.album, s.artURL, s.key}.join(u'|');
}

} // namespace

QCoro::Task<void> MusicDriver::pollMusicKitState()
{
    const std::stop_token life = c_.life;
    const double now = c_.now();
    if (c_.engine->queueHasEnded(now)) {
        c_.engine->deactivate(QStringLiteral("musickit-queue-ended"));
        c_.lastSignature.reset();
        co_return;
    }
    const std::optional<MusicKitNowPlaying> snapshot = c_.engine->snapshot();
    if (!snapshot) {
        c_.engine->deactivate(QStringLiteral("musickit-no-entry"));
        c_.lastSignature.reset();
        co_return;
    }
    if (c_.msSince(c_.lastMusicKitMusicAppProbeAt) >= kProbeEveryMs
        && c_.msSince(c_.engine->activatedAt()) >= kProbeAfterActivationMs) {
        c_.lastMusicKitMusicAppProbeAt = now;
        const std::optional<MusicNowPlaying> app = co_await c_.app.fetchNowPlayingAsync(kMusicAppProbeTimeout);
        // The player may have stepped down while the app was read: this
        // reading is no longer the source's.
        if (life.stop_requested() || !c_.engineActive()) {
            co_return;
        }
        if (app && app->state == QLatin1String("playing")
            && !MusicIdentityPolicy::sameSong(app->title, snapshot->title)) {
            c_.engine->yield(QStringLiteral("music-app-playing"));
            c_.lastSignature.reset();
            co_return;
        }
    }
    applyMusicKitSnapshot(*snapshot, now);
}

void MusicDriver::applyMusicKitSnapshot(const MusicKitNowPlaying& snapshot, double now)
{
    // As with the Music app's readings: another source's display and repeat
    // are never touched.
    if (!c_.selected()) {
        return;
    }
    const RepeatModeState repeat = MusicIdentityPolicy::normalizedRepeatMode(toString(snapshot.repeatMode));
    if (repeat != c_.repeat.shown) {
        showRepeat(repeat);
    }
    const qint64 nowMs = std::llround(now * 1000.0);
    PlayerState state;
    state.track = snapshot.title;
    state.artist = snapshot.artist;
    state.album = snapshot.album;
    state.state = snapshot.state;
    state.artURL = snapshot.artURL;
    state.appleURL = snapshot.appleURL;
    state.position = snapshot.position;
    state.duration = snapshot.duration;
    state.updated = nowMs;
    state.refreshURL = snapshot.key;
    // The cover of an in-app song is its own artwork, or none yet.
    state.metaLoading = snapshot.artURL.isEmpty();
    state = state.withFiniteTimes();

    const QString signature = signatureOf(snapshot);
    if (c_.lastSignature && *c_.lastSignature == signature) {
        // The same song as before: only its state, duration and position
        // move, and only when they moved enough. They move what shows once a
        // reading still waiting lands: moving what is on screen this moment
        // would drop that reading.
        if (std::optional<PlayerState> moved = MusicSyncPolicy::lightUpdate(
                display().upcoming(), state, snapshot.state == QLatin1String("playing"), nowMs)) {
            display().publish(*moved);
        }
        return;
    }
    c_.lastSignature = signature;
    c_.lastTrackKey = snapshot.key;
    c_.lastPersistentID.reset();
    display().publish(state);
    c_.log(QStringLiteral("music engine=musickit now-playing state=") + snapshot.state + QStringLiteral(" duration=")
           + QString::number(std::trunc(state.duration), 'f', 0) + QStringLiteral(" hasArt=")
           + (snapshot.artURL.isEmpty() ? QStringLiteral("false") : QStringLiteral("true")));
}

void MusicDriver::handleMusicKitAction(PlayerAction action)
{
    c_.log(QStringLiteral("music engine=musickit transport action=") + toString(action));
    host().run([this, action](std::stop_token alive) { return runMusicKitAction(alive, action); });
}

QCoro::Task<void> MusicDriver::runMusicKitAction(std::stop_token alive, PlayerAction action)
{
    const std::stop_token life = c_.life;
    switch (action) {
    case PlayerAction::prev:
        co_await c_.engine->previous();
        break;
    case PlayerAction::toggle:
        co_await c_.engine->toggle();
        break;
    case PlayerAction::next:
        co_await c_.engine->next();
        break;
    case PlayerAction::resume:
        co_await c_.engine->play();
        break;
    case PlayerAction::panelToggle:
    case PlayerAction::playURL:
        co_return;
    }
    if (life.stop_requested() || alive.stop_requested()) {
        co_return;
    }
    if (!co_await host().clock().sleep(kSettleDelay, alive) || life.stop_requested()) {
        co_return;
    }
    if (c_.engineActive()) {
        co_await pollMusicKitState();
    }
}

} // namespace larkspin
