/*
 * Patches untitled or restored player states from a cached track, and runs the polls that follow a
 * command. Cached texts overwrite the state's without a check, so callers pass a cache with a
 * title; links, artwork and length only fill gaps.
 */
#include "nowplaying/drivers/InAppPlayerSupport.h"

#include <cmath>

namespace larkspin::InAppPlayerSupport {

namespace {

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

void borrowFromCache(PlayerState& state, const PlayerState& cache, CachedArt art)
{
    // Replaced together, so that a cached title does not stand beside another song's artist.
    state.track = cache.track;
    state.artist = cache.artist;
    state.album = cache.album;
    if (art == CachedArt::webAddress && blank(state.artURL)) {
        state.artURL = cache.artURL;
        state.appleURL = cache.appleURL;
    }
    if (art == CachedArt::localPath && blank(state.artPath)) {
        state.artPath = cache.artPath;
    }
    if (blank(state.url)) {
        state.url = cache.url;
    }
    if (blank(state.refreshURL)) {
        state.refreshURL = cache.refreshURL;
    }
    if (state.duration <= 0) {
        state.duration = cache.duration;
    }
}

void restoreTextsFromCache(PlayerState& state, const PlayerState& cache)
{
    state.track = cache.track;
    state.artist = cache.artist;
    state.album = cache.album;
    // Stricter than borrowFromCache: an address of spaces alone is not empty here and stays.
    if (state.url.isEmpty()) {
        state.url = cache.url;
    }
    if (state.refreshURL.isEmpty()) {
        state.refreshURL = cache.refreshURL;
    }
}

void settleRestoredState(PlayerState& state)
{
    state.pending = false;
    state.metaLoading = false;
    if (blank(state.track)) {
        state.position = 0;
        state.duration = 0;
    }
}

bool tellsANewLength(const PlayerState& reading, const PlayerState& shown)
{
    // A variable-rate file's estimate wanders by fractions of a second while
    // it plays; that is not news for the display.
    constexpr double kLengthNewsAbove = 0.5;
    // With 200.0 shown, a reading of 200.4 is no news and 200.6 is.
    return reading.duration > 0 && std::abs(reading.duration - shown.duration) > kLengthNewsAbove;
}

QCoro::Task<void> followUpPolls(DriverHost& host, std::stop_token token, std::function<void()> poll)
{
    co_await host.clock().sleep(Clock::Duration(0), token);
    // Asked again after each sleep, since poll may capture its driver and must not run once a stop
    // came during the wait.
    if (token.stop_requested()) {
        co_return;
    }
    poll();
    co_await host.clock().sleep(Clock::Duration(220), token);
    if (token.stop_requested()) {
        co_return;
    }
    poll();
}

} // namespace larkspin::InAppPlayerSupport
