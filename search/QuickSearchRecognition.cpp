/*
 * Drives recognition from listening, through the rows offered for a recognised song, to playback.
 * A start empties the list and starts the recogniser, whose states arrive in stateChanged and
 * become a line, a set of target rows or a return to ordinary search. On submit the highlighted
 * row opens the web search, is swapped for the web fallback when YouTube refuses, or starts a
 * detached playback coroutine. Two members tie this together: states are ignored while active_ is
 * false, and submit does nothing without song_.
 */
#include "search/QuickSearchRecognition.h"

#include "search/QuickSearchSources.h"
#include "search/QuickSearchYouTubeCatalogue.h"
#include "settings/SettingsStore.h"

namespace larkspin {

using State = ShazamRecognitionService::State;
using RecognitionPolicy::Target;

QuickSearchRecognition::QuickSearchRecognition(Services services, Surface& surface)
    : services_(std::move(services)), surface_(surface),
      recogniser_(std::make_unique<ShazamRecognitionService>(services_.engine, services_.clock, services_.log))
{
    connect(recogniser_.get(), &ShazamRecognitionService::stateChanged, this, &QuickSearchRecognition::stateChanged);
}

QString QuickSearchRecognition::title() const
{
    if (!song_)
        return {};
    return song_->title.isEmpty() ? QStringLiteral("Untitled") : song_->title;
}

QString QuickSearchRecognition::artist() const { return song_ ? song_->artist : QString(); }

QString QuickSearchRecognition::artworkURL() const
{
    return song_ && song_->artworkURL ? song_->artworkURL->toString(QUrl::FullyEncoded) : QString();
}

void QuickSearchRecognition::start()
{
    // A start while the recogniser is busy is ignored, so the running attempt is not restarted.
    if (!services_.settings.songRecognitionEnabled() || recogniser_->isBusy())
        return;
    surface_.cancelSearches();
    // Set before the recogniser starts, because stateChanged drops whatever arrives while this is
    // false.
    active_ = true;
    emit changed();
    song_.reset();
    surface_.showRecognition({}, 0, std::nullopt);
    services_.note(QStringLiteral("quick search recognise started source=") + toString(surface_.source()));
    recogniser_->start();
}

bool QuickSearchRecognition::escape()
{
    if (!active_ || !recogniser_->isBusy())
        return false;
    recogniser_->cancel();
    leave(std::nullopt);
    return true;
}

void QuickSearchRecognition::end()
{
    // Unlike leave, this asks nothing of the surface, so the caller decides what it shows next.
    recogniser_->cancel();
    active_ = false;
    emit changed();
    song_.reset();
}

void QuickSearchRecognition::stateChanged(const State& state)
{
    // A state that arrives after leave or end must not write into the surface's ordinary search.
    if (!active_)
        return;
    switch (state.kind) {
    case State::Kind::listening:
        // Takes away the microphone line once listening begins; the surface is left alone when it
        // shows no line.
        if (surface_.hasMessage())
            surface_.showLine(std::nullopt);
        return;
    case State::Kind::requestingMicrophone:
        surface_.showLine(QStringLiteral("Allow the microphone in the macOS prompt to listen."));
        return;
    case State::Kind::matched: {
        song_ = state.song;
        QuickSearchLibrary& library = services_.library;
        const SettingsStore& settings = services_.settings;
        RecognitionPolicy::Availability available;
        // Apple Music needs a catalogue id on the song as well as a connection, while the three
        // sources below need their setting switched on and their library set up. YouTube is not
        // set here: submit checks its sign-in and known refusal when its row is chosen.
        available.appleMusic = services_.sources.appleMusicConnected() && state.song.appleMusicID
            && !state.song.appleMusicID->isEmpty();
        available.spotify = settings.spotifyEnabled() && library.spotifyLibraryConnected();
        available.subsonic = settings.selfHostedEnabled() && library.subsonicConfigured();
        available.localFiles = settings.localFilesEnabled() && library.localFilesConfigured();
        QList<Row> rows;
        QStringList names;
        for (Target target : RecognitionPolicy::targets(available)) {
            rows.append(Row::ofTarget(target));
            names << RecognitionPolicy::toString(target);
        }
        emit changed();
        surface_.showRecognition(std::move(rows), 0, std::nullopt);
        services_.note(QStringLiteral("quick search recognise matched targets=") + names.join(u','));
        return;
    }
    case State::Kind::unavailable:
        leave(state.reason);
        return;
    case State::Kind::noMatch:
        leave(QStringLiteral("No match. Try again closer to the speaker."));
        return;
    case State::Kind::denied:
        leave(QStringLiteral(
            "Microphone access is off. Allow Larkspin in System Settings, Privacy and Security, Microphone."));
        return;
    case State::Kind::idle:
        return;
    }
}

// The shared way out for Escape, no match, denied and unavailable: recognition ends and an empty
// search returns with the message, if there is one.
void QuickSearchRecognition::leave(std::optional<QString> message)
{
    active_ = false;
    emit changed();
    song_.reset();
    surface_.searchAgain(std::move(message));
}

void QuickSearchRecognition::submit()
{
    const QuickSearchRows& rows = surface_.rows();
    const int highlighted = surface_.highlightedIndex();
    // The highlight comes from the surface and may lie outside the rows, for instance when the
    // list is empty while listening.
    if (!song_ || highlighted < 0 || highlighted >= rows.size())
        return;
    const Row& row = rows[highlighted];
    // Copied because song_ can be reset while a detached coroutine still plays this song.
    const RecognisedSong song = *song_;
    if (row.kind == Row::Kind::youtubeWebFallback) {
        surface_.openWebFallback(RecognitionPolicy::searchQuery(song.title, song.artist));
        return;
    }
    if (row.kind != Row::Kind::target)
        return;
    const Target target = row.target;
    // Both YouTube checks run before playFrom, so a refusal known in advance leaves the surface's
    // source as it was.
    if (target == Target::youtube) {
        if (!services_.library.youtubeSignedIn()) {
            replaceYouTubeTarget(Refusal::signIn);
            return;
        }
        if (const auto refusal = services_.youtube.knownRefusal()) {
            replaceYouTubeTarget(*refusal);
            return;
        }
    }
    surface_.playFrom(RecognitionPolicy::playbackSource(target));
    services_.note(QStringLiteral("quick search recognise submit target=") + RecognitionPolicy::toString(target));
    // Spotify's surface is hidden before playback is tried, so this path needs neither the
    // searching state nor the presentation number.
    if (target == Target::spotify) {
        surface_.requestHide();
        surface_.detach([this, song](std::stop_token token) { return playOnSpotify(song, token); });
        return;
    }
    surface_.setSearching(true);
    // Remembered so that playOn can tell whether the surface has been shown anew: if this is 3 and
    // the surface is at 4 when playback answers, the answer is dropped.
    const int presentation = surface_.presentation();
    surface_.detach([this, song, target, presentation](std::stop_token token) {
        return playOn(song, target, presentation, token);
    });
}

QCoro::Task<> QuickSearchRecognition::playOnSpotify(RecognisedSong song, std::stop_token token)
{
    // Gives the surface time to hide before playback starts. The token is read again after each
    // wait, before any more work is done.
    co_await services_.clock.sleep(services_.hideThenAct, token);
    if (token.stop_requested())
        co_return;
    const auto refused = co_await services_.playback.play(song, Target::spotify);
    if (token.stop_requested())
        co_return;
    // The surface has already been asked to hide, so a refusal goes to the log and not to a line.
    if (refused)
        services_.note(QStringLiteral("quick search recognise spotify refused: ") + *refused);
}

// The song is taken by value so that the coroutine keeps its own copy across the wait.
QCoro::Task<> QuickSearchRecognition::playOn(RecognisedSong song, Target target, int presentation,
                                             std::stop_token token)
{
    const auto outcome = co_await services_.playback.playOutcome(song, target);
    if (token.stop_requested())
        co_return;
    // A step of an earlier showing neither hides a panel opened again nor
    // writes into its new search.
    if (presentation != surface_.presentation())
        co_return;
    surface_.setSearching(false);
    switch (outcome.kind) {
    case RecognitionPlayback::Outcome::Kind::failed:
        surface_.showLine(outcome.line);
        co_return;
    case RecognitionPlayback::Outcome::Kind::refused:
        // The rows may have changed during the wait; the swap is made only while recognition is
        // still active with this same song.
        if (active_ && song_ == song)
            replaceYouTubeTarget(outcome.refusal);
        co_return;
    case RecognitionPlayback::Outcome::Kind::played:
        surface_.requestHide();
        co_return;
    }
}

void QuickSearchRecognition::replaceYouTubeTarget(Refusal refusal)
{
    const QuickSearchRows& current = surface_.rows();
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (current[i].kind == Row::Kind::target && current[i].target == Target::youtube) {
            // Copied out before showRecognition replaces the list that current refers to. The
            // fallback takes the YouTube row's place and the highlight: at index 2 it stays at
            // index 2, so the next submit on it opens the web search. Without a YouTube target row
            // nothing changes.
            QList<Row> rows = current.toList();
            rows[i] = Row::webFallback(refusal);
            surface_.showRecognition(std::move(rows), int(i), services_.youtube.signInAgainLine(refusal));
            surface_.announceRefusal(refusal);
            return;
        }
    }
}

} // namespace larkspin
