#include "search/QuickSearchViewModel.h"

#include "search/QuickSearchYouTubePolicy.h"

#include <QRegularExpression>
#include <QSet>

namespace larkspin {

namespace {

Track trackFromRecent(const RecentTrack& item)
{
    Track track;
    track.id = item.videoID.isEmpty() ? item.id : item.videoID;
    track.title = item.title;
    track.artist = item.artist;
    track.thumbnailURL = item.thumbnailURL;
    track.artworkURL = item.artworkURL;
    track.videoID = item.videoID;
    track.sourceURL = item.url;
    return track;
}

void appendItems(QList<Track>& out, const QList<Playlist>& playlists)
{
    for (const Playlist& playlist : playlists)
        out.append(playlist.items);
}

} // namespace

// ---- the instant tier

QList<Track> QuickSearchViewModel::instantResults(const QString& trimmedQuery)
{
    QuickSearchLibrary& library = services_.library;
    QList<Track> candidates;
    switch (source_) {
    case PlaybackSource::youtube:
        appendItems(candidates, library.youtubePlaylists());
        candidates.append(library.youtubeFavorites());
        candidates.append(youtubeRecents());
        break;
    case PlaybackSource::music:
        appendItems(candidates, library.musicPlaylists());
        break;
    case PlaybackSource::subsonic:
        appendItems(candidates, library.subsonicPlaylists());
        break;
    case PlaybackSource::spotify:
        if (library.spotifyLibraryConnected())
            return {};
        candidates.append(library.spotifyFavorites());
        candidates.append(spotifyRecents());
        break;
    case PlaybackSource::localFiles:
        return library.searchLocalFiles(trimmedQuery);
    }
    return localMatches(candidates, trimmedQuery);
}

QList<Track> QuickSearchViewModel::localMatches(const QList<Track>& tracks, const QString& query)
{
    const QStringList tokens = query.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return {};
    QList<Track> matched;
    QString haystack;
    for (const Track& track : tracks) {
        haystack = track.title;
        haystack += u' ';
        haystack += track.artist;
        haystack = std::move(haystack).toLower();
        const bool matches = std::all_of(tokens.begin(), tokens.end(),
                                         [&](const QString& token) { return haystack.contains(token); });
        if (matches)
            matched.append(track);
    }
    // The first of each key stays.
    return merge({}, matched);
}

QList<Track> QuickSearchViewModel::merge(const QList<Track>& local, const QList<Track>& network)
{
    QList<Track> out = local;
    QSet<QString> seen;
    for (const Track& track : local)
        seen.insert(resultKey(track));
    for (const Track& track : network) {
        const QString& key = resultKey(track);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(track);
    }
    return out;
}

QList<Track> QuickSearchViewModel::youtubeRecents() const
{
    QList<Track> out;
    for (const RecentTrack& item : services_.library.recentItems()) {
        const bool belongs = item.source ? *item.source == u"youtube" : !item.videoID.contains(u':');
        if (belongs)
            out.append(trackFromRecent(item));
    }
    return out;
}

QList<Track> QuickSearchViewModel::spotifyRecents() const
{
    QList<Track> out;
    for (const RecentTrack& item : services_.library.recentItems()) {
        if (item.source == u"spotify"_qs || item.videoID.startsWith(u"spotify:"))
            out.append(trackFromRecent(item));
    }
    return out;
}

// ---- the network tier

void QuickSearchViewModel::scheduleNetworkSearch(const QString& query, int generation)
{
    if (query.size() < 2 || source_ == PlaybackSource::youtube || source_ == PlaybackSource::localFiles)
        return;
    if (source_ == PlaybackSource::spotify && !services_.library.spotifyLibraryConnected())
        return;
    setSearching(true);
    searchTask_.replace([this, query, generation](std::stop_token token) { return networkSearch(query, generation, token); });
}

QCoro::Task<> QuickSearchViewModel::networkSearch(QString query, int generation, std::stop_token token)
{
    co_await services_.clock.sleep(kNetworkDelay, token);
    auto stale = [&] { return token.stop_requested() || generation != generation_; };
    if (stale())
        co_return;
    QuickSearchLibrary& library = services_.library;
    switch (source_) {
    case PlaybackSource::spotify: {
        const auto found = co_await library.searchSpotify(query);
        if (stale())
            co_return;
        if (found)
            networkTier_ = *found;
        else
            setMessage(QStringLiteral("Spotify did not respond."));
        break;
    }
    case PlaybackSource::subsonic: {
        static constexpr int kSubsonicLimit = 100;
        networkTier_ = co_await library.searchSubsonic(query, kSubsonicLimit);
        if (stale())
            co_return;
        if (networkTier_.isEmpty() && library.subsonicConnection() != QuickSearchLibrary::SubsonicConnection::connected)
            setMessage(subsonicName() + QStringLiteral(" isn't reachable."));
        break;
    }
    case PlaybackSource::music:
    case PlaybackSource::youtube:
    case PlaybackSource::localFiles:
        // No Music app library or catalogue search on this system; the
        // other two have no network tier.
        break;
    }
    setSearching(false);
    rebuildRows(false);
}

// ---- rows

std::optional<QuickSearchViewModel::Refusal> QuickSearchViewModel::knownYouTubeRefusal() const
{
    return QuickSearchYouTubePolicy::knownRefusal(services_.allowance.state(), services_.clock.now());
}

void QuickSearchViewModel::rebuildRows(bool resetHighlight)
{
    QList<Row> rows;
    const QString trimmed = query_.trimmed();
    if (source_ != PlaybackSource::youtube) {
        const QList<Track> merged = merge(localTier_, networkTier_);
        rows.reserve(merged.size() + 3);
        for (qsizetype i = 0; i < merged.size(); ++i)
            rows.append(Row::ofTrack(QStringLiteral("row-%1-").arg(i) + resultKey(merged[i]), merged[i]));
        if (source_ == PlaybackSource::spotify)
            rows.append(nextStepRows());
    } else {
        const QString hint = QuickSearchYouTubePolicy::hintText(services_.allowance.state(), services_.clock.now());
        if (hint != youtubeHintText_) {
            youtubeHintText_ = hint;
            emit youtubeHintTextChanged();
        }
        QSet<QString> localKeys;
        for (qsizetype i = 0; i < localTier_.size(); ++i) {
            const Track& track = localTier_[i];
            localKeys.insert(resultKey(track));
            rows.append(Row::ofTrack(QStringLiteral("local-%1-").arg(i) + resultKey(track), track,
                                     i == 0 ? std::optional(QStringLiteral("Your music")) : std::nullopt));
        }
        switch (catalogue_) {
        case CatalogueState::idle:
            if (!trimmed.isEmpty()) {
                std::optional<Refusal> refusal;
                if (services_.library.youtubeSignedIn())
                    refusal = catalogueRefusal_ ? catalogueRefusal_ : knownYouTubeRefusal();
                else
                    refusal = Refusal::signIn;
                if (!refusal) {
                    rows.append(Row::hint());
                } else {
                    rows.append(Row::webFallback(*refusal));
                    if (*refusal == Refusal::busy || *refusal == Refusal::unreachable
                        || *refusal == Refusal::unavailable)
                        rows.append(Row::hint());
                    rows.append(nextStepRows());
                }
            }
            break;
        case CatalogueState::loaded: {
            int added = 0;
            for (const Track& track : catalogueTracks_) {
                if (localKeys.contains(resultKey(track)))
                    continue;
                rows.append(Row::ofTrack(QStringLiteral("catalogue-%1-").arg(added) + resultKey(track), track,
                                         added == 0 ? std::optional(QStringLiteral("YouTube")) : std::nullopt));
                ++added;
            }
            break;
        }
        case CatalogueState::loading:
            break;
        }
    }
    bool recents = false;
    if (rows.isEmpty()) {
        rows = recentRows();
        recents = !rows.isEmpty();
    }
    settleNextStepMessage();
    const int count = int(rows.size());
    setRows(std::move(rows));
    if (!resetHighlight && count > 0)
        setHighlightedIndex(std::min(highlightedIndex_, count - 1));
    else
        setHighlightedIndex(recents ? -1 : 0);
    updateHeight();
}

QList<QuickSearchViewModel::Row> QuickSearchViewModel::recentRows() const
{
    if (!showsRecentsWhenEmpty_ || mode_ != Mode::search || availability().kind == AvailabilityKind::blocked)
        return {};
    if (!query_.trimmed().isEmpty())
        return {};
    QList<Track> recents;
    if (source_ == PlaybackSource::youtube)
        recents = youtubeRecents();
    else if (source_ == PlaybackSource::spotify)
        recents = spotifyRecents();
    static constexpr qsizetype kMostRecents = 6;
    QList<Row> rows;
    for (qsizetype i = 0; i < std::min(recents.size(), kMostRecents); ++i)
        rows.append(Row::ofTrack(QStringLiteral("recent-%1-").arg(i) + resultKey(recents[i]), recents[i],
                                 i == 0 ? std::optional(QStringLiteral("Recently played")) : std::nullopt));
    return rows;
}

QuickSearchNextStepPolicy::Context QuickSearchViewModel::nextStepContext() const
{
    QuickSearchNextStepPolicy::Context context;
    context.source = source_ == PlaybackSource::youtube   ? QuickSearchNextStepPolicy::SourceKind::youtube
                   : source_ == PlaybackSource::spotify ? QuickSearchNextStepPolicy::SourceKind::spotify
                                                        : QuickSearchNextStepPolicy::SourceKind::other;
    context.query = query_;
    context.spotifyConnected = services_.library.spotifyLibraryConnected();
    context.appleMusicConnected = appleMusicConnected();
    context.youtubeSignedIn = services_.library.youtubeSignedIn();
    if (source_ == PlaybackSource::youtube) {
        if (!context.youtubeSignedIn)
            context.youtubeRefusal = Refusal::signIn;
        else
            context.youtubeRefusal = catalogueRefusal_ ? catalogueRefusal_ : knownYouTubeRefusal();
    }
    return context;
}

QList<QuickSearchViewModel::Row> QuickSearchViewModel::nextStepRows() const
{
    if (mode_ != Mode::search)
        return {};
    QList<Row> rows;
    for (const auto step : QuickSearchNextStepPolicy::steps(nextStepContext()))
        rows.append(Row::ofStep(step));
    return rows;
}

void QuickSearchViewModel::settleNextStepMessage()
{
    if (mode_ != Mode::search)
        return;
    const auto context = nextStepContext();
    const auto steps = QuickSearchNextStepPolicy::steps(context);
    const bool stepsSayWhatToDo = !steps.isEmpty()
        && ((source_ == PlaybackSource::youtube && !context.youtubeSignedIn)
            || (source_ == PlaybackSource::spotify && !context.spotifyConnected));
    if (stepsSayWhatToDo) {
        const Availability available = availability();
        if (available.kind == AvailabilityKind::notice && message_ == available.line)
            setMessage(std::nullopt);
    }
    if (source_ == PlaybackSource::youtube && !query_.trimmed().isEmpty() && catalogue_ == CatalogueState::idle
        && !message_ && context.youtubeRefusal) {
        if (const auto line = QuickSearchNextStepPolicy::limitReasonLine(*context.youtubeRefusal))
            setMessage(*line);
    }
}

} // namespace larkspin
