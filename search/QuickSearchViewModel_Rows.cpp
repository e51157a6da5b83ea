#include "search/QuickSearchViewModel.h"

#include "search/QuickSearchYouTubePolicy.h"

#include <QSet>

namespace larkspin {

QList<Track> QuickSearchViewModel::networkAfterLocal(const TrackPicks& local, const QList<Track>& network)
{
    QList<Track> out;
    if (network.isEmpty())
        return out;
    QSet<QString> seen;
    seen.reserve(local.size() + network.size());
    for (qsizetype i = 0; i < local.size(); ++i)
        seen.insert(resultKey(local[i]));
    for (const Track& track : network) {
        const QString& key = resultKey(track);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(track);
    }
    return out;
}

// ---- the network tier

void QuickSearchViewModel::scheduleNetworkSearch(const QString& query, int generation)
{
    if (!sources_.searchesNetwork(source_, query))
        return;
    setSearching(true);
    searchTask_.replace([this, query, generation](std::stop_token token) { return networkSearch(query, generation, token); });
}

QCoro::Task<> QuickSearchViewModel::networkSearch(QString query, int generation, std::stop_token token)
{
    co_await services_.clock.sleep(kNetworkDelay, token);
    auto stale = [this, token, generation] { return token.stop_requested() || generation != generation_; };
    if (stale())
        co_return;
    const auto found = co_await sources_.networkSearch(source_, query, stale, [this](const QuickSearchSources::Found& first) {
        takeNetworkTier(first);
        rebuildRows(false);
    });
    if (!found)
        co_return;
    takeNetworkTier(*found);
    setSearching(false);
    rebuildRows(false);
}

void QuickSearchViewModel::takeNetworkTier(const QuickSearchSources::Found& found)
{
    if (found.tracks)
        networkTier_ = *found.tracks;
    if (found.line && !(found.keepsEarlierLine && message_))
        setMessage(*found.line);
}

// ---- rows

std::optional<QuickSearchViewModel::Refusal> QuickSearchViewModel::knownYouTubeRefusal() const
{
    return QuickSearchYouTubePolicy::knownRefusal(services_.allowance.state(), services_.clock.now());
}

void QuickSearchViewModel::rebuildRows(bool resetHighlight)
{
    QuickSearchRows rows;
    const QString trimmed = query_.trimmed();
    if (source_ != PlaybackSource::youtube) {
        rows = QuickSearchRows(u"row-"_qs, std::nullopt, localTier_);
        const QList<Track> more = networkAfterLocal(localTier_, networkTier_);
        for (qsizetype i = 0; i < more.size(); ++i)
            rows.append(Row::ofTrack(u"row-"_qs + QString::number(localTier_.size() + i) + u'-' + resultKey(more[i]),
                                     more[i]));
        if (source_ == PlaybackSource::spotify)
            rows.append(nextStepRows());
    } else {
        const QString hint = QuickSearchYouTubePolicy::hintText(services_.allowance.state(), services_.clock.now());
        if (hint != youtubeHintText_) {
            youtubeHintText_ = hint;
            emit youtubeHintTextChanged();
        }
        rows = QuickSearchRows(u"local-"_qs, QStringLiteral("Your music"), localTier_);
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
            QSet<QString> localKeys;
            for (qsizetype i = 0; i < localTier_.size(); ++i)
                localKeys.insert(resultKey(localTier_[i]));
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
    if (!showsRecentsWhenEmpty_ || mode_ != Mode::search || sources_.availability(source_).kind == AvailabilityKind::blocked)
        return {};
    if (!query_.trimmed().isEmpty())
        return {};
    QList<Track> recents;
    if (source_ == PlaybackSource::youtube)
        recents = sources_.youtubeRecents();
    else if (source_ == PlaybackSource::spotify)
        recents = sources_.spotifyRecents();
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
    context.appleMusicConnected = sources_.appleMusicConnected();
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
        const QuickSearchSources::Availability available = sources_.availability(source_);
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
