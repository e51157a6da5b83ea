// The run's state machine that follows the tab: every displayed player state is compared with the
// run, and the track the tab has to open next comes back to the caller.
#include "library/PlaylistRun.h"

#include "core/Normalizer.h"
#include "sources/profile/SourceProfile.h"

namespace larkspin {

using PlaylistRunPolicy::RepeatMode;
using PlaylistRunPolicy::queueTrackIdentifier;

// Notes which track the tab is asked to open and when. syncWithPlayback matches the page's video
// against this identifier and measures the grace window from this time.
void PlaylistRun::request(const Track& track)
{
    const QString identifier = queueTrackIdentifier(track);
    run_.pendingEnforcedTrackId = identifier.isEmpty() ? track.id : identifier;
    run_.pendingEnforcedAt = deps_.clock.nowMs();
}

// The three fields go together: a manual deadline left behind would keep syncWithPlayback in its
// waiting branch although the requested track has arrived.
void PlaylistRun::clearRequest()
{
    run_.pendingEnforcedTrackId.reset();
    run_.pendingEnforcedAt = 0;
    run_.pendingManualSelectionUntil = 0;
}

// The checks run in a fixed order and the first that decides returns: a manual pick, an idle tab,
// an outstanding request, repeat one, a video of the list, then a video outside it. A returned
// track has already been recorded through request, so the caller has only to open it.
std::optional<Track> PlaylistRun::syncWithPlayback(const PlayerState& state, PlaybackSource source,
                                                     const QString& repeatModeRaw)
{
    // Only a playlist mode the app walks itself: a program that runs lists
    // of its own follows them there.
    const SourceProfile& profile = profileOf(source);
    if (!profile.playlistMode || profile.listsRunInItsProgram) {
        return std::nullopt;
    }
    const std::optional<Playlist> active = activePlaylist();
    if (!active) {
        return std::nullopt;
    }
    const Playlist& list = *active;
    const RepeatMode mode = PlaylistRunPolicy::normalizedRepeatMode(repeatModeRaw);
    const QString address = state.url.trimmed();
    const QString word = state.state.trimmed().toLower();
    const qint64 now = deps_.clock.nowMs();

    const auto requestAndReturn = [this](const Track& track) -> std::optional<Track> {
        request(track);
        return track;
    };
    // The tab shows this video, so it becomes the current track and nothing is awaited any more.
    // The index is set before setCurrent, whose announcement then finds both in step.
    const auto confirm = [&](const QString& identifier) {
        run_.activeTrackIndex = anchoredTrackIndex(list, identifier);
        setCurrent(run_.activePlaylistId, identifier);
        clearRequest();
    };

    // The user's own pick: only its arrival counts until the wait is over.
    if (run_.pendingManualSelectionUntil > now) {
        // Idle time from before or during the pick must not count towards an advance once the wait
        // is over.
        run_.playlistIdleSince.reset();
        const std::optional<QString> video = Normalizer::extractVideoID(address);
        if (run_.pendingEnforcedTrackId && !run_.pendingEnforcedTrackId->isEmpty() && video
            && *video == *run_.pendingEnforcedTrackId) {
            confirm(*video);
        }
        return std::nullopt;
    }

    if (word == QLatin1String("idle")) {
        // The first idle report only starts the wait. Idle since 1000, a report at 1899 is ignored
        // and one at 1900 moves on.
        if (!run_.playlistIdleSince) {
            run_.playlistIdleSince = now;
            return std::nullopt;
        }
        if (now - *run_.playlistIdleSince < playlistIdleAdvanceDelay) {
            return std::nullopt;
        }
        // A tab that is still opening the requested video reports idle; moving
        // on again before the request's grace has passed would skip through
        // the list at the idle rate.
        if (run_.pendingEnforcedTrackId && now - run_.pendingEnforcedAt < pendingEnforcedGraceWindow) {
            return std::nullopt;
        }
        // Both repeat modes are consulted only when advance has no track to give.
        if (const auto next = advance(list, +1)) {
            // The next idle spell has to last the full delay again before another move.
            run_.playlistIdleSince.reset();
            return requestAndReturn(*next);
        }
        if (mode == RepeatMode::one) {
            if (const auto same = currentTrack(list)) {
                run_.playlistIdleSince.reset();
                return requestAndReturn(*same);
            }
        }
        if (mode == RepeatMode::all) {
            if (const auto first = restartTrackForRepeat(list)) {
                run_.playlistIdleSince.reset();
                return requestAndReturn(*first);
            }
        }
        deactivate(QStringLiteral("idle-no-next"));
        return std::nullopt;
    }

    // Any other state breaks the idle spell, so only uninterrupted idle reports add up to an
    // advance.
    run_.playlistIdleSince.reset();
    const std::optional<QString> pageVideo = Normalizer::extractVideoID(address);
    if (!pageVideo) {
        return std::nullopt;
    }

    // Position and end are read only from videos of the list. When the tab drifts to an outside
    // video, the flag still tells whether the list's own track had finished.
    bool inList = false;
    for (const Track& item : list.items) {
        if (item.videoID == *pageVideo) {
            inList = true;
            break;
        }
    }
    if (inList) {
        const double position = state.position;
        const double last = run_.lastOnPlaylistPosition;
        // A jump back means a fresh start: from 180 to 0.5 clears the flag, while 50 to 49.5 is
        // within the one-second tolerance and keeps it. Below 2 seconds, a position under 1 is
        // enough.
        if ((last >= 2 && position < last - 1) || (last < 2 && position < 1)) {
            run_.activeTrackReachedEnd = false;
        }
        run_.lastOnPlaylistPosition = position;
        // The last four seconds count as the end, so 196 of 200 sets the flag. Without the
        // duration check an unknown length of 0 would pass at once, since 0 >= -4.
        if (state.duration > 0 && position >= state.duration - 4) {
            run_.activeTrackReachedEnd = true;
        }
        if (state.state.toLower() == QLatin1String("ended")) {
            run_.activeTrackReachedEnd = true;
        }
    }
    const bool reachedEnd = run_.activeTrackReachedEnd;

    if (run_.pendingEnforcedTrackId) {
        if (*pageVideo == *run_.pendingEnforcedTrackId) {
            confirm(*pageVideo);
            return std::nullopt;
        }
        // The page may still show the old video while the requested one loads. Asked at 10000, a
        // different video is ignored up to 12199; from 12200 the request is dropped and the page
        // is judged as it stands.
        if (now - run_.pendingEnforcedAt < pendingEnforcedGraceWindow) {
            return std::nullopt;
        }
        clearRequest();
    }

    // Sends the tab back to the finished track. This stands before the list check, which would
    // otherwise accept the page's video as the new current track.
    if (mode == RepeatMode::one && reachedEnd) {
        const QString activeID = run_.activeTrackId.value_or(QString()).trimmed();
        if (!activeID.isEmpty() && activeID != *pageVideo) {
            if (const auto same = currentTrack(list)) {
                return requestAndReturn(*same);
            }
        }
    }

    // A video of the list that was not requested is accepted too, so the run follows the tab to
    // it.
    if (inList) {
        confirm(*pageVideo);
        return std::nullopt;
    }

    // Leaving the list before the track ended counts as the user's choice and ends the run. After
    // the end, the run takes the tab back to its next track instead.
    if (!reachedEnd) {
        deps_.log(QStringLiteral("queue exit source=youtube playlist=%1 reason=user-navigation video=%2")
                .arg(run_.activePlaylistId.value_or(QStringLiteral("none")), *pageVideo));
        deactivate(QStringLiteral("user-navigation"));
        return std::nullopt;
    }
    if (const auto next = advance(list, +1)) {
        return requestAndReturn(*next);
    }
    if (mode == RepeatMode::all) {
        if (const auto first = restartTrackForRepeat(list)) {
            return requestAndReturn(*first);
        }
    }
    if (mode == RepeatMode::one) {
        if (const auto same = currentTrack(list)) {
            return requestAndReturn(*same);
        }
    }
    deactivate(QStringLiteral("left-playlist-no-next"));
    return std::nullopt;
}

} // namespace larkspin
