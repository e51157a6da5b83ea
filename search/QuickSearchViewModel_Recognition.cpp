/*
 * Runs song recognition inside the quick-search surface, from listening to playing the match.
 * Starting it clears the search state and enters recognising mode; the recogniser's states then
 * either list targets for a matched song or lead back to search with a line saying why. Submitting
 * a target makes its source the current one and plays the song there. A YouTube target that is
 * refused, before or after the attempt, is swapped for a web fallback row. States are ignored
 * outside recognising mode, and late play outcomes are dropped once the presentation has changed.
 */
#include "search/QuickSearchViewModel.h"

#include "settings/SettingsStore.h"

namespace larkspin {

using State = ShazamRecognitionService::State;
using RecognitionPolicy::Target;

void QuickSearchViewModel::startRecognition()
{
    // Does nothing when the setting is off or a recognition is already under way, so the current
    // search is left untouched.
    if (!services_.settings.songRecognitionEnabled() || recogniser_->isBusy())
        return;
    cancelSearches();
    setMode(Mode::recognising);
    recognisedSong_.reset();
    setRows({});
    setHighlightedIndex(0);
    setMessage(std::nullopt);
    updateHeight();
    log(QStringLiteral("quick search recognise started source=") + toString(source_));
    // Started last: the mode is already recognising, so a state reported at once is not dropped by
    // recognitionStateChanged.
    recogniser_->start();
}

void QuickSearchViewModel::recognitionStateChanged(const State& state)
{
    if (mode_ != Mode::recognising)
        return;
    switch (state.kind) {
    case State::Kind::listening:
        // Takes away the microphone prompt's line once listening begins; without a line the height
        // needs no update.
        if (message_) {
            setMessage(std::nullopt);
            updateHeight();
        }
        return;
    case State::Kind::requestingMicrophone:
        setMessage(QStringLiteral("Allow the microphone in the macOS prompt to listen."));
        updateHeight();
        return;
    case State::Kind::matched: {
        recognisedSong_ = state.song;
        QuickSearchLibrary& library = services_.library;
        const SettingsStore& settings = services_.settings;
        RecognitionPolicy::Availability available;
        // Apple Music needs a song ID as well as a connection: a match with an empty ID does not
        // count as available there even when connected. The other three depend on their setting
        // and library state alone.
        available.appleMusic = sources_.appleMusicConnected() && state.song.appleMusicID && !state.song.appleMusicID->isEmpty();
        available.spotify = settings.spotifyEnabled() && library.spotifyLibraryConnected();
        available.subsonic = settings.selfHostedEnabled() && library.subsonicConfigured();
        available.localFiles = settings.localFilesEnabled() && library.localFilesConfigured();
        const QList<Target> targets = RecognitionPolicy::targets(available);
        QList<Row> rows;
        QStringList names;
        for (Target target : targets) {
            rows.append(Row::ofTarget(target));
            names << RecognitionPolicy::toString(target);
        }
        setRows(std::move(rows));
        setHighlightedIndex(0);
        setMessage(std::nullopt);
        // The mode has not changed, but the recognised title, artist and artwork notify through
        // this signal, so surfaces would keep the old values without it.
        emit modeChanged();
        log(QStringLiteral("quick search recognise matched targets=") + names.join(u','));
        updateHeight();
        return;
    }
    case State::Kind::unavailable:
        leaveRecognition(state.reason);
        return;
    case State::Kind::noMatch:
        leaveRecognition(QStringLiteral("No match. Try again closer to the speaker."));
        return;
    case State::Kind::denied:
        leaveRecognition(QStringLiteral(
            "Microphone access is off. Allow Larkspin in System Settings, Privacy and Security, Microphone."));
        return;
    case State::Kind::idle:
        return;
    }
}

// Returns to an empty search. The message is written after the query is cleared, so it is the last
// line set; without one, the source's availability line is shown.
void QuickSearchViewModel::leaveRecognition(std::optional<QString> message)
{
    setMode(Mode::search);
    recognisedSong_.reset();
    setRows({});
    setHighlightedIndex(0);
    setQuery(QString());
    setMessage(message ? message : availabilityLine());
    updateHeight();
}

void QuickSearchViewModel::submitRecognised()
{
    if (!recognisedSong_ || highlightedIndex_ < 0 || highlightedIndex_ >= rows_.size())
        return;
    const Row& row = rows_[highlightedIndex_];
    // A copy, because the play outlives this call and recognisedSong_ can be reset meanwhile.
    const RecognisedSong song = *recognisedSong_;
    if (row.kind == Row::Kind::youtubeWebFallback) {
        // The typed query plays no part here; the web search is built from the song's title and
        // artist.
        openWebFallback(RecognitionPolicy::searchQuery(song.title, song.artist));
        return;
    }
    if (row.kind != Row::Kind::target)
        return;
    const Target target = row.target;
    // Checked before the source changes below, so a YouTube target refused here leaves both the
    // setting and the surface's source as they were.
    if (target == Target::youtube) {
        if (!services_.library.youtubeSignedIn()) {
            replaceYouTubeTarget(Refusal::signIn);
            return;
        }
        if (const auto refusal = youtube_.knownRefusal()) {
            replaceYouTubeTarget(*refusal);
            return;
        }
    }
    const PlaybackSource source = RecognitionPolicy::playbackSource(target);
    if (services_.settings.playbackSource() != source)
        services_.settings.setPlaybackSource(source);
    if (source_ != source) {
        source_ = source;
        emit sourceChanged();
    }
    log(QStringLiteral("quick search recognise submit target=") + RecognitionPolicy::toString(target));
    // As with a track that raises its program, the surface hides first and the play waits 260 ms;
    // a refusal can then just be logged.
    if (target == Target::spotify) {
        requestHide();
        detach([this, song](std::stop_token token) { return recognisedOnSpotify(song, token); });
        return;
    }
    setSearching(true);
    // Lets recognisedOn tell whether its outcome still belongs to this showing.
    const int presentation = presentation_;
    detach([this, song, target, presentation](std::stop_token token) {
        return recognisedOn(song, target, presentation, token);
    });
}

QCoro::Task<> QuickSearchViewModel::recognisedOnSpotify(RecognisedSong song, std::stop_token token)
{
    co_await services_.clock.sleep(kHideThenAct, token);
    if (token.stop_requested())
        co_return;
    const auto refused = co_await recognitionPlayback_.play(song, Target::spotify);
    if (token.stop_requested())
        co_return;
    if (refused)
        log(QStringLiteral("quick search recognise spotify refused: ") + *refused);
}

QCoro::Task<> QuickSearchViewModel::recognisedOn(RecognisedSong song, Target target, int presentation,
                                                 std::stop_token token)
{
    const auto outcome = co_await recognitionPlayback_.playOutcome(song, target);
    if (token.stop_requested())
        co_return;
    // A step of an earlier showing neither hides a panel opened again nor
    // writes into its new search.
    if (presentation != presentation_)
        co_return;
    // Placed after the presentation check, so an old play does not switch off the busy state of a
    // newer showing.
    setSearching(false);
    switch (outcome.kind) {
    case RecognitionPlayback::Outcome::Kind::failed:
        setMessage(outcome.line);
        updateHeight();
        co_return;
    case RecognitionPlayback::Outcome::Kind::refused:
        // The user may have left recognition or matched another song during the play, and the
        // refusal would then alter rows it does not concern.
        if (mode_ == Mode::recognising && recognisedSong_ == song)
            replaceYouTubeTarget(outcome.refusal);
        co_return;
    case RecognitionPlayback::Outcome::Kind::played:
        requestHide();
        co_return;
    }
}

// Swaps the YouTube target for a web fallback at the same position: with YouTube at row 1 of 3,
// the fallback is row 1 and is highlighted, and rows 0 and 2 stay. Without a YouTube target
// nothing changes and nothing is announced.
void QuickSearchViewModel::replaceYouTubeTarget(Refusal refusal)
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_[i].kind == Row::Kind::target && rows_[i].target == Target::youtube) {
            // The list is copied, edited and handed back whole through setRows. The loop must end
            // after that, since the rows it was walking have been replaced.
            QList<Row> rows = rows_.toList();
            rows[i] = Row::webFallback(refusal);
            setRows(std::move(rows));
            setHighlightedIndex(int(i));
            setMessage(youtube_.signInAgainLine(refusal));
            updateHeight();
            // Announced after the highlight has moved, because the spoken text says that the
            // fallback row is highlighted.
            announceRefusal(refusal);
            return;
        }
    }
}

} // namespace larkspin
