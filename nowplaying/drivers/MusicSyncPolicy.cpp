/*
 * Decides how a reading from the Music app is weighed against what the display shows. The
 * functions keep no state of their own: the caller passes in the display, the reading, the time
 * and any remembered values, and applies what comes back; shouldHydrate and fillFromMetadata also
 * write through their reference parameters. Identity is settled by persistent ID where both sides
 * have one and by cleaned title and artist otherwise. Numbers from the app may be missing or not
 * finite, so most positions and durations pass through atLeastZero before they are compared.
 */
#include "nowplaying/drivers/MusicSyncPolicy.h"

#include "core/Normalizer.h"
#include "titles/TitleCleaner.h"
#include "nowplaying/MusicIdentityPolicy.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace larkspin::MusicSyncPolicy {

namespace {

bool isPlayingText(const QString& state)
{
    return state == QLatin1String("playing");
}

// Turns NaN, infinity and negative values into 0, which the callers treat as unknown or as the
// start of the track.
double atLeastZero(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0;
}

QString lowerTrimmed(const QString& text)
{
    return text.trimmed().toLower();
}

} // namespace

QString normalisedTitle(const QString& title)
{
    return TitleCleaner::clean(title).trimmed().toLower();
}

QString normalisedArtist(const QString& artist)
{
    return lowerTrimmed(artist);
}

QString displayMusicID(const PlayerState& display)
{
    return Normalizer::extractMusicID(display.url).value_or(QString()).trimmed();
}

bool matchesDisplayTrack(const MusicNowPlaying& reading, const PlayerState& display)
{
    const QString displayID = displayMusicID(display).toLower();
    const QString readingID = lowerTrimmed(reading.persistentID);
    // Two IDs settle the question alone, so different recordings with the same title and artist do
    // not match.
    if (!displayID.isEmpty() && !readingID.isEmpty()) {
        return displayID == readingID;
    }
    const QString shownTitle = normalisedTitle(display.track);
    const QString readTitle = normalisedTitle(reading.title);
    if (shownTitle.isEmpty() || readTitle.isEmpty()) {
        return false;
    }
    if (shownTitle != readTitle) {
        return false;
    }
    const QString shownArtist = normalisedArtist(display.artist);
    const QString readArtist = normalisedArtist(reading.artist);
    if (!shownArtist.isEmpty() && !readArtist.isEmpty()) {
        return shownArtist == readArtist;
    }
    // One artist is missing, so equal titles are enough.
    return true;
}

bool shouldArmTrackEndingRefresh(const MusicNowPlaying& reading, const PlayerState& display, double now,
                                 double lastArmedAt)
{
    if (!isPlayingText(reading.state)) {
        return false;
    }
    // The larger value wins, so a duration missing on one side does not hide the track's end. The
    // position is chosen the same way, which lets the display's count stand in for a lagging
    // reading.
    const double duration = std::max(atLeastZero(reading.duration), atLeastZero(display.duration));
    if (duration <= 20) {
        return false;
    }
    const double position = std::max(atLeastZero(reading.position), atLeastZero(display.position));
    // For a 200 s track this holds from 198.65 s on.
    if (position < duration - 1.35) {
        return false;
    }
    return now - lastArmedAt >= 2.0;
}

bool shouldProbeAutoAdvance(const MusicNowPlaying& reading, const PlayerState& display)
{
    if (!isPlayingText(display.state) || !isPlayingText(reading.state)) {
        return false;
    }
    const double duration = atLeastZero(display.duration);
    if (duration <= 15) {
        return false;
    }
    // The stricter bound applies. Above 25 s that is the last 2.5 s, so 197.5 s of a 200 s track;
    // below it the 90 percent rule takes over, so 18 s and not 17.5 s of a 20 s track.
    if (atLeastZero(display.position) < std::max(duration - 2.5, duration * 0.9)) {
        return false;
    }
    // Compared as it came: a NaN position fails here, whereas atLeastZero would turn it into a
    // false start of the track.
    return reading.position <= 2.4;
}

bool shouldProbePositionWrap(const MusicNowPlaying& previous, const MusicNowPlaying& current)
{
    if (!isPlayingText(previous.state) || !isPlayingText(current.state)) {
        return false;
    }
    const double before = atLeastZero(previous.position);
    if (before <= 0) {
        return false;
    }
    const double now = atLeastZero(current.position);
    // The new position must be near the start, the old one well into the track, and the drop at
    // least 6 s. A move from 8 s to 2.1 s passes the first two tests and fails the third with 5.9
    // s.
    if (now > 2.4 || before < 8 || before - now < 6) {
        return false;
    }
    const double duration = std::isfinite(previous.duration) ? previous.duration : 0;
    // With a short or unknown duration there is no end to measure against, so the jump alone is
    // enough.
    if (duration <= 15) {
        return true;
    }
    // Tells a track change from the user seeking back: in a 200 s track a jump from 198 s counts,
    // one from 100 s does not. The 82 percent bound matters only for tracks under about 16.7 s.
    return before >= std::max(duration - 3, duration * 0.82);
}

PlayerState autoAdvancePending(const PlayerState& display, double position, double duration, qint64 nowMs)
{
    PlayerState state = display;
    state.pending = true;
    state.metaLoading = true;
    state.position = atLeastZero(position);
    // An unusable duration leaves the one on display in place.
    if (std::isfinite(duration) && duration > 0) {
        state.duration = duration;
    }
    state.updated = nowMs;
    return state;
}

// Expects an ID without surrounding spaces and a title already passed through normalisedTitle,
// because neither is cleaned here.
bool matchesExpected(const std::optional<ExpectedSelection>& expected, const QString& resolvedPersistentID,
                     const QString& readingNormalisedTitle)
{
    if (!expected || expected->key.trimmed().isEmpty()) {
        return false;
    }
    const QString readingID = resolvedPersistentID.toLower();
    const QString expectedID = lowerTrimmed(expected->persistentID);
    const QString expectedTitle = normalisedTitle(expected->title);
    // An expected ID is binding: a reading without an ID is not accepted on its title.
    if (!expectedID.isEmpty()) {
        return !readingID.isEmpty() && readingID == expectedID;
    }
    // The title counts only when neither side has an ID.
    if (readingID.isEmpty() && !expectedTitle.isEmpty()) {
        return readingNormalisedTitle == expectedTitle;
    }
    return false;
}

// The order of the tests matters: expiry first, then the IDs, then the full key, and title and
// artist last. With differing IDs, a reading 0.5 s after the choice is dropped as stale, while one
// after 1 s is accepted as what the app really plays and the expectation is cleared.
ExpectedCheck checkExpected(const std::optional<ExpectedSelection>& expected, const QString& resolvedPersistentID,
                            const QString& title, const QString& artist, const QString& album, double now)
{
    using Outcome = ExpectedCheck::Outcome;
    const QString readingKey = MusicIdentityPolicy::musicSelectionKey(resolvedPersistentID, title, artist, album);
    const std::optional<QString> expectedKey = expected ? MusicIdentityPolicy::optionalTrimmed(expected->key)
                                                        : std::nullopt;
    if (!expectedKey) {
        return {};
    }
    const double age = now - expected->at;
    const QString expectedID = lowerTrimmed(expected->persistentID);
    const QString readingID = resolvedPersistentID.toLower();
    if (age > 8.0) {
        return {Outcome::clearAndGoOn, QStringLiteral("music expected selection expired key=") + *expectedKey, {}};
    }
    if (!expectedID.isEmpty() && !readingID.isEmpty() && expectedID != readingID) {
        if (age >= 0.9) {
            return {Outcome::clearAndGoOn,
                    QStringLiteral("music expected pid diverged; accepting live state expected=") + expectedID
                        + QStringLiteral(" got=") + readingID,
                    {}};
        }
        return {Outcome::drop,
                QStringLiteral("music poll stale pid expected=") + expectedID + QStringLiteral(" got=") + readingID
                    + QStringLiteral(" key=") + readingKey,
                QStringLiteral("expected-pid-mismatch")};
    }
    // Nothing identifies the reading, so it is dropped for as long as the expectation lasts, up to
    // 8 s.
    if (readingKey.isEmpty()) {
        return {Outcome::drop, {}, QStringLiteral("expected-empty")};
    }
    if (readingKey == *expectedKey) {
        return {Outcome::clearAndGoOn,
                QStringLiteral("music expected matched key=") + *expectedKey + QStringLiteral(" title=") + title,
                {}};
    }
    // registerExpectedSelection stores the title already cleaned, so lower-casing is enough here,
    // while the reading's title still needs the full treatment.
    const QString expectedTitle = lowerTrimmed(expected->title);
    const QString expectedArtist = lowerTrimmed(expected->artist);
    const QString readTitle = normalisedTitle(title);
    const QString readArtist = normalisedArtist(artist);
    const bool mismatch = (!expectedTitle.isEmpty() && !readTitle.isEmpty() && expectedTitle != readTitle)
        || (!expectedArtist.isEmpty() && !readArtist.isEmpty() && expectedArtist != readArtist);
    // The keys differ but no title or artist known on both sides contradicts the choice. The
    // reading goes on and the expectation stays in force.
    if (!mismatch) {
        return {};
    }
    if (age < 1.2) {
        return {Outcome::drop,
                QStringLiteral("music poll stale key expected=") + *expectedKey + QStringLiteral(" got=") + readingKey
                    + QStringLiteral(" title=") + title,
                QStringLiteral("expected-mismatch")};
    }
    return {Outcome::clearAndGoOn,
            QStringLiteral("music expected key diverged; accepting live state expected=") + *expectedKey
                + QStringLiteral(" got=") + readingKey,
            {}};
}

bool fillFromMetadata(const MusicTrackMetadata& found, QString& title, QString& artist, QString& album)
{
    bool any = false;
    // Each pair links a found value to the caller's string by pointer, so the const binding still
    // allows writing through `to`.
    for (const auto& [from, to] :
         {std::pair{&found.title, &title}, std::pair{&found.artist, &artist}, std::pair{&found.album, &album}}) {
        const QString value = from->trimmed();
        if (!value.isEmpty()) {
            *to = value;
            any = true;
        }
    }
    return any;
}

bool shouldHydrate(const MusicNowPlaying& reading, const PlayerState& display,
                   const std::optional<QString>& lastPersistentID, HydrationMemory& memory, double now)
{
    const QString id = lowerTrimmed(reading.persistentID);
    if (id.isEmpty()) {
        return false;
    }
    const QString shownID = displayMusicID(display).toLower();
    const QString lastID = lowerTrimmed(lastPersistentID.value_or(QString()));
    // Changed against either the display or the last ID is enough, as the two need not be updated
    // together.
    const bool idChanged = (!shownID.isEmpty() && shownID != id) || (!lastID.isEmpty() && lastID != id);

    const QString readTitle = TitleCleaner::clean(reading.title).trimmed().toLower();
    const QString shownTitle = TitleCleaner::clean(display.track).trimmed().toLower();
    const QString readArtist = lowerTrimmed(reading.artist);
    const QString shownArtist = lowerTrimmed(display.artist);
    const bool sameTitle = !readTitle.isEmpty() && readTitle == shownTitle
        && (readArtist == shownArtist || readArtist.isEmpty() || shownArtist.isEmpty());
    // A new ID with the old title, or with neither title nor artist, suggests that the app's
    // metadata has not caught up with its ID.
    const bool suspect = sameTitle || (readTitle.isEmpty() && readArtist.isEmpty());

    // Further suspect readings push the window out again while the ID still differs. Once the
    // display and the last ID both agree with it, the window runs out.
    if (suspect && idChanged) {
        memory.persistentID = id;
        memory.until = now + 4.0;
    }
    const bool windowIsThisID = memory.persistentID && *memory.persistentID == id;
    // The first reading of this ID after the window closes it and asks for no look-up.
    if (windowIsThisID && memory.until < now) {
        memory.persistentID.reset();
        memory.until = 0;
        return false;
    }
    if (!windowIsThisID) {
        return false;
    }
    // After a look-up at 10.0 s, a reading at 10.2 s is refused and one at 10.4 s allowed. The
    // interval is shared between IDs, so a new ID may have to wait as well.
    if (now - memory.lastAttemptAt < 0.35) {
        return false;
    }
    memory.lastAttemptAt = now;
    return true;
}

RepeatHold applyReadingRepeat(const RepeatHold& hold, RepeatModeState incoming, double now)
{
    RepeatHold out = hold;
    // An incoming "off" may show only where "off" is already shown.
    const bool incomingShows = incoming != RepeatModeState::off || hold.shown == RepeatModeState::off;
    if (hold.override && hold.overrideUntil > now) {
        if (incoming != RepeatModeState::off || *hold.override == RepeatModeState::off) {
            if (incomingShows) {
                out.shown = incoming;
            }
            if (incoming == *hold.override) {
                out.override.reset();
                out.overrideUntil = 0;
            }
        } else {
            // The app still says "off" while another mode is held, so the held mode is shown and
            // the hold stays until its time is up.
            out.shown = *hold.override;
        }
        return out;
    }
    // No hold is in force: an expired one is removed, and the reading is judged on its own.
    out.override.reset();
    out.overrideUntil = 0;
    if (incomingShows) {
        out.shown = incoming;
    }
    return out;
}

// Position, duration and the update time are left out, so ordinary playback does not change the
// signature; lightUpdate handles those.
QString signature(const PlayerState& state)
{
    const QStringList fields{state.state,
                             state.track,
                             state.artist,
                             state.album,
                             state.artURL,
                             state.url,
                             state.refreshURL,
                             state.pending ? QStringLiteral("1") : QStringLiteral("0"),
                             state.metaLoading ? QStringLiteral("1") : QStringLiteral("0")};
    return fields.join(u'|');
}

std::optional<PlayerState> lightUpdate(const PlayerState& current, const PlayerState& built, bool playing, qint64 nowMs)
{
    PlayerState copy = current;
    bool changed = false;
    if (current.state != built.state) {
        copy.state = built.state;
        changed = true;
    }
    // A reading without a duration does not erase a known one.
    if (built.duration > 0 && std::abs(built.duration - current.duration) > 0.25) {
        copy.duration = built.duration;
        changed = true;
    }
    const double before = atLeastZero(current.position);
    const double after = atLeastZero(built.position);
    const double duration = built.duration;
    const bool isPlaying = playing || built.state == QLatin1String("playing");
    // A wrap is a jump back to the start while playing, either from the last 1.2 s of the track or
    // from beyond 8 s by more than 6 s. In a 200 s track, going from 199.5 to 0.3 meets both.
    const bool wrapped = isPlaying
        && ((duration > 0 && before >= std::max(0.0, duration - 1.2) && after <= 1.2)
            || (before > 8 && after < 1.2 && before - after > 6));
    if (wrapped || std::abs(before - after) > 0.18) {
        copy.position = after;
        changed = true;
    }
    if (!changed) {
        return std::nullopt;
    }
    // The time stamp moves only with a real change: a step from 10.0 to 10.1 s alone returns
    // nothing.
    copy.updated = nowMs;
    return copy;
}

PlayerState fallbackState(const PlayerState& display, const std::optional<MusicCache>& cache, bool syncing)
{
    PlayerState state = display;
    if (cache) {
        const QString id = cache->persistentID.value_or(QString());
        state.track = cache->title;
        state.artist = cache->artist;
        state.album = cache->album;
        state.artURL = cache->artURL;
        // A cached track without an ID leaves the display's address as it was, while the track key
        // below is still rebuilt from the cache.
        if (!id.trimmed().isEmpty()) {
            state.url = QStringLiteral("music:") + id;
        }
        state.refreshURL = MusicIdentityPolicy::musicTrackKey(id, cache->title, cache->artist, cache->album, 0);
    }
    state.state = QStringLiteral("idle");
    state.pending = syncing;
    state.metaLoading = false;
    return state;
}

// Reasons are compared as exact strings, so callers of MusicSync::end must spell them this way. A
// time-out with "playing" expected and a paused display gives playOnce and clearsLoading; without
// an expected state it gives skipSettle instead of playOnce, and the two cannot occur together.
SyncEnd syncEnd(const QString& reason, const std::optional<QString>& expectedState, const PlayerState& display)
{
    SyncEnd end;
    const bool timeout = reason == QLatin1String("timeout");
    end.skipSettle = timeout && !expectedState;
    end.playOnce = (timeout || reason == QLatin1String("poll-timeout")) && expectedState
        && *expectedState == QLatin1String("playing") && display.state != QLatin1String("playing");
    end.clearsLoading = timeout || reason == QLatin1String("source-switch") || reason == QLatin1String("prepare-mode");
    return end;
}

} // namespace larkspin::MusicSyncPolicy
