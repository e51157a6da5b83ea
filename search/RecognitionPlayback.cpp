/*
 * Takes a recognised song and a target and either starts playback or says why not. playOutcome
 * builds one search text, asks the library for the chosen target and gives a non-empty result to
 * handOver, while Apple Music is played by identifier without a search. play wraps this for
 * callers that only need a sentence to show.
 */
#include "search/RecognitionPlayback.h"

#include "logging/LogService.h"
#include "search/QuickSearchYouTubePolicy.h"

namespace larkspin {

using RecognitionPolicy::Target;

RecognitionPlayback::RecognitionPlayback(QuickSearchLibrary& library, YouTubeSearchAllowance& allowance,
                                         MusicCatalogPlayback* musicCatalog, QuickSearchPlayback playback,
                                         Clock& clock, Log log)
    : library_(&library), allowance_(&allowance), musicCatalog_(musicCatalog), playback_(std::move(playback)),
      clock_(&clock), log_(std::move(log))
{
}

// The song is taken by value because it is read again after a suspension, as in the second
// Subsonic search.
QCoro::Task<RecognitionPlayback::Outcome> RecognitionPlayback::playOutcome(RecognisedSong song, Target target) const
{
    const QString query = RecognitionPolicy::searchQuery(song.title, song.artist);
    // Only the length of the search text is logged, not the text.
    log(QStringLiteral("recognise play target=%1 queryLength=%2").arg(RecognitionPolicy::toString(target)).arg(query.size()));
    switch (target) {
    case Target::youtube: {
        // The sign-in and the allowance are checked first, so a search known to be refused sends
        // no request.
        if (!library_->youtubeSignedIn())
            co_return Outcome::refused(Refusal::signIn);
        if (const auto refusal = QuickSearchYouTubePolicy::knownRefusal(allowance_->state(), clock_->now()))
            co_return Outcome::refused(*refusal);
        const auto found = co_await library_->searchYouTube(query, {});
        // A cancelled search has no refusal of its own, so unavailable stands in: a refused
        // outcome has to name one.
        if (!found)
            co_return Outcome::refused(QuickSearchYouTubePolicy::searchRefusal(found.error()).value_or(Refusal::unavailable));
        if (found->isEmpty())
            co_return Outcome::failed(QStringLiteral("Could not find that song on YouTube."));
        co_return co_await handOver(*found, PlaybackSource::youtube);
    }
    case Target::appleMusic: {
        // Checked before the player, so a song without an identifier is reported as not found even
        // when there is no player.
        if (!song.appleMusicID || song.appleMusicID->isEmpty())
            co_return Outcome::failed(QStringLiteral("Could not find that song on Apple Music."));
        if (!musicCatalog_)
            co_return Outcome::failed(QuickSearchPlayback::musicUnavailableLine());
        Track row;
        // The identifier 123 gives the row id amcat:123.
        row.id = QStringLiteral("amcat:") + *song.appleMusicID;
        row.title = song.title;
        row.artist = song.artist;
        // One address serves as both thumbnail and artwork; without one both are empty strings.
        const QString artwork = song.artworkURL ? song.artworkURL->toString(QUrl::FullyEncoded) : QString();
        row.thumbnailURL = artwork;
        row.artworkURL = artwork;
        // No search was made, so the list passed along holds just this row.
        const auto outcome = co_await musicCatalog_->playRow(row, {row});
        // A line means the catalogue player did not play the song; no line counts as played.
        if (const auto line = AppleMusicSearchPolicy::line(outcome)) {
            log(QStringLiteral("recognise apple music refused: ") + *line);
            co_return Outcome::failed(*line);
        }
        co_return Outcome::played();
    }
    case Target::spotify: {
        const auto found = co_await library_->searchSpotify(query);
        // No response and no match are told apart, so that an outage isn't reported as a missing
        // song.
        if (!found)
            co_return Outcome::failed(QStringLiteral("Spotify did not respond."));
        if (found->isEmpty())
            co_return Outcome::failed(QStringLiteral("Could not find that song on Spotify."));
        co_return co_await handOver(*found, PlaybackSource::spotify);
    }
    case Target::subsonic: {
        static constexpr int kLimit = 100;
        QList<Track> found = co_await library_->searchSubsonic(query, kLimit);
        // Title and artist together may match nothing where the title alone does. With an empty
        // title the query was already just the artist, so there is no second try.
        if (found.isEmpty() && !song.title.isEmpty())
            found = co_await library_->searchSubsonic(song.title, kLimit);
        if (found.isEmpty())
            co_return Outcome::failed(QStringLiteral("Not in your library."));
        co_return co_await handOver(found, PlaybackSource::subsonic);
    }
    case Target::localFiles: {
        TrackPicks found = library_->searchLocalFiles(query);
        // Same fallback to the title as for Subsonic, but this search returns directly and is not
        // awaited.
        if (found.isEmpty() && !song.title.isEmpty())
            found = library_->searchLocalFiles(song.title);
        if (found.isEmpty())
            co_return Outcome::failed(QStringLiteral("Not in your library."));
        co_return co_await handOver(found.picked(), PlaybackSource::localFiles);
    }
    }
    co_return Outcome::failed(QStringLiteral("Not in your library."));
}

QCoro::Task<std::optional<QString>> RecognitionPlayback::play(RecognisedSong song, Target target) const
{
    const Outcome outcome = co_await playOutcome(std::move(song), target);
    // A failure brings its own line, whereas a refusal is only a reason and gets its sentence
    // here.
    switch (outcome.kind) {
    case Outcome::Kind::played:
        co_return std::nullopt;
    case Outcome::Kind::failed:
        co_return outcome.line;
    case Outcome::Kind::refused:
        co_return QuickSearchYouTubePolicy::refusalSentence(outcome.refusal);
    }
    co_return std::nullopt;
}

QCoro::Task<RecognitionPlayback::Outcome> RecognitionPlayback::handOver(QList<Track> tracks, PlaybackSource source) const
{
    // Starts at index 0, the first match, with the whole result list passed along. A returned line
    // means playback failed.
    const auto line = co_await playback_.play(0, std::move(tracks), source);
    co_return line ? Outcome::failed(*line) : Outcome::played();
}

void RecognitionPlayback::log(const QString& message) const
{
    if (log_)
        log_(message, QStringLiteral("recognise"));
    else
        LogService::shared().log(message, QStringLiteral("recognise"));
}

} // namespace larkspin
