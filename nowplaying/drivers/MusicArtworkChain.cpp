/*
 * Finds a cover address for the current Music track, shows it and, for some sources, caches it. An
 * update first decides whether a lookup is due, then takes a new request token and starts a
 * coroutine on the host, which asks the sources in order, applies the first address found and
 * closes the request. The last key and address live in the shared context, where musicArtworkFor
 * reads them. Since the track, the selected source or the request can change during a wait, a
 * result is checked against all three before it is shown.
 */
#include "nowplaying/drivers/MusicArtworkChain.h"

#include "core/Normalizer.h"
#include "titles/TitleCleaner.h"
#include "nowplaying/drivers/MusicContext.h"
#include "nowplaying/drivers/MusicSync.h"

#include <chrono>
#include <cmath>

namespace larkspin {

namespace {

using namespace std::chrono_literals;

// The hydration read is only a nicety for the state the cover lands in: it
// must not hold the cover back for long.
constexpr Clock::Duration kArtworkHydrationTimeout = 900ms;
constexpr int kAppleMusicArtworkSize = 600;

QString artworkKeyOf(const QString& trackKey)
{
    return QStringLiteral("music:") + trackKey;
}

std::optional<QString> nonBlankArtworkURL(const std::optional<QString>& url)
{
    if (!url || url->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return url->trimmed();
}

} // namespace

MusicArtworkChain::MusicArtworkChain(MusicContext& context, MusicSync& sync, Sources sources)
    : c_(context), sync_(sync), sources_(std::move(sources))
{
}

void MusicArtworkChain::updateMusicArtworkIfNeeded(const QString& title, const QString& artist, const QString& album,
                                                   const QString& persistentID, const QString& trackKey, bool force)
{
    // A title that cleans to nothing gives the sources nothing to search for, so the loading look
    // ends here rather than waiting for a cover.
    if (TitleCleaner::clean(title).isEmpty()) {
        sync_.cancelNoArtworkTimeout();
        clearLoadingLook();
        return;
    }
    const QString key = trackKey.trimmed();
    if (key.isEmpty()) {
        return;
    }
    const QString artworkKey = artworkKeyOf(key);
    // The new key is stored below before its cover is found; an old address left here would then
    // be handed out by musicArtworkFor as the new track's.
    if (!c_.lastArtworkKey || *c_.lastArtworkKey != artworkKey) {
        c_.lastArtURL.reset();
    }
    const bool needed = force || !c_.lastArtworkKey || *c_.lastArtworkKey != artworkKey || !c_.lastArtURL
        || c_.lastArtURL->isEmpty();
    if (!needed) {
        // With no lookup started, the address is already known and nothing else in this chain
        // would end the loading look; a started lookup does so itself when it applies its cover.
        if (!lookupStarted_) {
            clearLoadingLook();
        }
        return;
    }
    const double now = c_.now();
    // A track whose lookup found nothing is not asked again while it plays:
    // every source would only fail the same way.
    if (!force && lastAttemptKey_ == artworkKey
        && (lookupStarted_ || c_.msSince(lastAttemptAt_) < std::llround(attemptThrottle * 1000))) {
        return;
    }
    lastAttemptKey_ = artworkKey;
    c_.lastArtworkKey = artworkKey;
    lastAttemptAt_ = now;
    // Makes earlier lookups stale without stopping them: if one holds 7 and the next takes 8, the
    // first still runs on, but apply and end drop its result.
    const std::uint64_t token = ++requestToken_;
    sync_.scheduleNoArtworkTimeout(key, noArtworkTimeout);
    // Stays set after the lookup ends, until forgetTrack lowers it; that is what keeps a track
    // without a cover from being asked for at each reading.
    lookupStarted_ = true;
    // The identifier is trimmed here because later steps only test it with isEmpty.
    Lookup l{key, persistentID.trimmed(), token, artworkKey, title, artist, album};
    c_.host->run([this, l = std::move(l)](std::stop_token alive) { return lookup(alive, l); });
}

// Empty unless the stored address belongs to this very track, so a caller does not get the
// previous song's cover.
QString MusicArtworkChain::musicArtworkFor(const QString& trackKey) const
{
    const QString key = trackKey.trimmed();
    if (key.isEmpty() || c_.lastArtworkKey != artworkKeyOf(key) || !c_.lastArtURL || c_.lastArtURL->isEmpty()) {
        return {};
    }
    return *c_.lastArtURL;
}

// Drops the attempt along with the address, so that even the same track gets a fresh lookup on the
// next update.
void MusicArtworkChain::forgetTrack()
{
    lookupStarted_ = false;
    c_.lastArtworkKey.reset();
    c_.lastArtURL.reset();
    lastAttemptKey_.reset();
    lastAttemptAt_ = 0;
}

// To be asked after each co_await, before any result is used: either the task or the context may
// have been stopped during the wait.
bool MusicArtworkChain::stillOurs(const std::stop_token& alive) const
{
    return !alive.stop_requested() && !c_.life.stop_requested();
}

void MusicArtworkChain::clearLoadingLook()
{
    const std::stop_token life = c_.life;
    // The state is read inside the callback, not before it, so that a change made in the meantime
    // is not overwritten with an older state. The copied life token is tested first, before this
    // is used.
    c_.host->after(0ms, [this, life] {
        if (life.stop_requested() || !c_.host->displayState().metaLoading) {
            return;
        }
        PlayerState state = c_.host->displayState();
        state.metaLoading = false;
        c_.display->show(state);
    });
}

QCoro::Task<void> MusicArtworkChain::lookup(std::stop_token alive, Lookup l)
{
    // Stays empty without an identifier or when the read brings nothing; the cover is then looked
    // up all the same and the shown texts stay as they are.
    std::optional<MusicTrackMetadata> hydration;
    if (!l.persistentID.isEmpty()) {
        hydration = co_await c_.app.fetchTrackMetadataAsync(l.persistentID, kArtworkHydrationTimeout);
        if (!stillOurs(alive)) {
            co_return;
        }
    }
    const QString hash = Normalizer::stableHash(l.trackKey);
    const bool appleMusic = sources_.appleMusicAuthorized && sources_.appleMusicAuthorized();
    c_.log(QStringLiteral("music artwork resolve start track=") + hash + QStringLiteral(" pid=")
           + (l.persistentID.isEmpty() ? QStringLiteral("none") : QStringLiteral("yes")) + QStringLiteral(" musicKit=")
           + (appleMusic ? QStringLiteral("authorized") : QStringLiteral("no")));

    // The reference to l stays valid through the waits, as it lives in this coroutine's own frame.
    const std::optional<Found> found = co_await askSources(alive, l, appleMusic);
    if (!stillOurs(alive)) {
        co_return;
    }
    if (found) {
        c_.log(QStringLiteral("music artwork resolved via=") + found->via + QStringLiteral(" track=") + hash);
        apply(l, *found, hydration);
    } else {
        c_.log(QStringLiteral("music artwork UNRESOLVED (all sources failed) track=") + hash + QStringLiteral(" title=\"")
               + l.title + QStringLiteral("\" artist=\"") + l.artist + QLatin1Char('"'));
    }
    end(l);
}

QCoro::Task<std::optional<MusicArtworkChain::Found>> MusicArtworkChain::askSources(std::stop_token alive,
                                                                                   const Lookup& l, bool appleMusic)
{
    struct Step {
        // Also guards against calling a source that was not supplied: ask may run only when this
        // is true.
        bool asked;
        std::function<QCoro::Task<std::optional<QString>>()> ask;
        const char* via;
        Saved saved;
    };
    const bool hasID = !l.persistentID.isEmpty();
    const Sources& s = sources_;
    // The order is the preference, and the first address that is not blank wins. With an
    // identifier and no Apple Music access, the order is library-cache, library-pid, nowplaying,
    // itunes, as far as these are supplied.
    const Step steps[] = {
        {appleMusic && s.appleMusicArtwork,
         [&] { return s.appleMusicArtwork(l.title, l.artist, l.album, kAppleMusicArtworkSize); }, "musickit",
         Saved::no},
        {!hasID && s.resolveNowPlayingArtworkURL, [&] { return s.resolveNowPlayingArtworkURL(QString(), l.trackKey); },
         "nowplaying-nopid", Saved::no},
        // A file already extracted comes before asking the app to extract one.
        {hasID && s.cachedArtworkURL, [&] { return s.cachedArtworkURL(l.persistentID); }, "library-cache", Saved::no},
        {hasID && s.resolveArtworkURL, [&] { return s.resolveArtworkURL(l.persistentID); }, "library-pid",
         Saved::lookupID},
        {bool(s.resolveNowPlayingArtworkURL), [&] { return s.resolveNowPlayingArtworkURL(l.persistentID, l.trackKey); },
         "nowplaying", Saved::lookupOrCachedID},
        {bool(s.webArtwork), [&] { return s.webArtwork(l.title, l.artist); }, "itunes", Saved::lookupOrCachedID},
    };
    for (const Step& step : steps) {
        if (!step.asked) {
            continue;
        }
        const std::optional<QString> url = nonBlankArtworkURL(co_await step.ask());
        if (!stillOurs(alive)) {
            // Looks the same as finding nothing, so the caller asks stillOurs itself before it
            // logs a failure.
            co_return std::nullopt;
        }
        if (url) {
            co_return Found{*url, QLatin1String(step.via), step.saved};
        }
    }
    co_return std::nullopt;
}

void MusicArtworkChain::apply(Lookup& l, const Found& found, const std::optional<MusicTrackMetadata>& hydration)
{
    // A stale result leaves both flags of the lookup unset; end makes the same test and does
    // nothing either.
    if (!c_.selected() || requestToken_ != l.token) {
        return;
    }
    if (!c_.matchesCurrentMusicTrackKey(l.trackKey)) {
        // Remembered for end, which asks for a new reading once the lookup is over.
        l.trackMismatch = true;
        return;
    }
    PlayerState state = c_.currentOrPendingState(l.trackKey);
    if (hydration) {
        const auto fill = [](QString& field, const QString& value) {
            // Blank metadata does not wipe a text the state already has.
            if (!value.trimmed().isEmpty()) {
                field = value.trimmed();
            }
        };
        fill(state.track, hydration->title);
        fill(state.artist, hydration->artist);
        fill(state.album, hydration->album);
    }
    // The state keeps one picture only: a local path left here could belong to an older cover than
    // the new address.
    state.artPath.clear();
    state.artURL = found.url;
    state.metaLoading = false;
    c_.display->showAndCarry(state);
    sync_.cancelNoArtworkTimeout();
    c_.lastArtURL = found.url;
    if (found.saved != Saved::no) {
        QString persistentID = l.persistentID;
        // A lookup without an identifier may take the one in the cache, but only for sources
        // marked lookupOrCachedID; if the cache has none, an empty one is saved.
        if (persistentID.isEmpty() && found.saved == Saved::lookupOrCachedID && c_.cache) {
            persistentID = c_.cache->persistentID.value_or(QString());
        }
        c_.saveCache(state.track, state.artist, state.album, state.artURL, persistentID);
    }
    l.applied = true;
}

// A lookup that found nothing sets neither flag and so keeps its attempt key, which stops a repeat
// for the same track. Only a track mismatch clears the key and asks for a refresh.
void MusicArtworkChain::end(const Lookup& l)
{
    if (!c_.selected() || requestToken_ != l.token) {
        return;
    }
    if (l.applied && c_.matchesCurrentMusicTrackKey(l.trackKey)) {
        if (c_.host->displayState().metaLoading) {
            PlayerState state = c_.host->displayState();
            state.metaLoading = false;
            c_.display->show(state);
        }
        return;
    }
    // The cover belonged to a track that has gone by: the next reading may
    // name the one now playing, and its lookup should not wait for the throttle.
    if (!l.applied && l.trackMismatch && lastAttemptKey_ == l.artworkKey) {
        lastAttemptKey_.reset();
        lastAttemptAt_ = 0;
        sync_.triggerImmediateRefresh(QStringLiteral("music-artwork-track-mismatch"), false);
    }
}

} // namespace larkspin
