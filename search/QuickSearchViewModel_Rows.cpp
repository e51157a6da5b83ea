/*
 * Runs the network part of a quick search and turns what is known into the visible rows. A search
 * waits out a delay, asks the current source and stores its tracks in networkTier_. Each delivery
 * ends in rebuildRows, which joins the local, network and next-step rows or falls back to recents,
 * then settles the status line, highlight and height. Sources searched on request take their rows
 * from youtube_ instead.
 */
#include "search/QuickSearchViewModel.h"

#include "search/QuickSearchRowsPolicy.h"
#include "search/QuickSearchYouTubePolicy.h"
#include "sources/profile/SourceProfile.h"

#include <QSet>

namespace larkspin {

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
    // A search is stale once its task is stopped or generation_ has moved on: one started as 4
    // ends after the delay if generation_ is 5 by then. The source gets the same check for use
    // during its own work.
    auto stale = [this, token, generation] { return token.stop_requested() || generation != generation_; };
    if (stale())
        co_return;
    // The callback may deliver an early part, which is shown while the searching flag stays on.
    // The awaited result comes last and turns the flag off.
    const auto found =
        co_await sources_.of(source_).networkSearch(query, stale, [this](const QuickSearchSource::Found& first) {
            takeNetworkTier(first);
            rebuildRows(false);
        });
    if (!found)
        co_return;
    takeNetworkTier(*found);
    setSearching(false);
    rebuildRows(false);
}

void QuickSearchViewModel::takeNetworkTier(const QuickSearchSource::Found& found)
{
    // An absent list keeps the tracks already held, while a present but empty one replaces them.
    if (found.tracks)
        networkTier_ = *found.tracks;
    // With keepsEarlierLine the new line only fills an empty status line; without it the line
    // overwrites.
    if (found.line && !(found.keepsEarlierLine && message_))
        setMessage(*found.line);
}

// ---- rows

void QuickSearchViewModel::rebuildRows(bool resetHighlight)
{
    QuickSearchRows rows;
    const QString trimmed = query_.trimmed();
    if (!profileOf(source_).searchesCatalogueOnRequest) {
        rows = QuickSearchRowsPolicy::sourceRows(localTier_, networkTier_);
        rows.append(nextStepRows());
    } else {
        const QString hint = youtube_.hintText();
        if (hint != youtubeHintText_) {
            youtubeHintText_ = hint;
            emit youtubeHintTextChanged();
        }
        // nextStepRows goes in as a callable because it is needed only when a refusal blocks the
        // catalogue offer.
        rows = youtube_.rows(localTier_, trimmed, [this] { return nextStepRows(); });
    }
    bool recents = false;
    if (rows.isEmpty()) {
        rows = recentRows();
        recents = !rows.isEmpty();
    }
    settleNextStepMessage();
    // Counted before the move, after which the contents of rows can't be relied on.
    const int count = int(rows.size());
    setRows(std::move(rows));
    // Without a reset the highlight is clamped to the last row: index 7 over 3 rows becomes 2. A
    // reset or an empty list gives 0, but freshly reset recents start with nothing highlighted, at
    // -1.
    if (!resetHighlight && count > 0)
        setHighlightedIndex(std::min(highlightedIndex_, count - 1));
    else
        setHighlightedIndex(recents ? -1 : 0);
    updateHeight();
}

QList<QuickSearchViewModel::Row> QuickSearchViewModel::recentRows() const
{
    if (!showsRecentsWhenEmpty_ || mode() != Mode::search || sources_.of(source_).availability().kind == AvailabilityKind::blocked)
        return {};
    // Trimmed first, so a query of spaces still shows recents.
    if (!query_.trimmed().isEmpty())
        return {};
    return QuickSearchRowsPolicy::recentRows(sources_.of(source_).recents());
}

QuickSearchNextStepPolicy::Context QuickSearchViewModel::nextStepContext() const
{
    QuickSearchNextStepPolicy::Context context;
    context.source = sources_.of(source_).nextSteps();
    context.query = query_;
    context.spotifyConnected = services_.library.spotifyLibraryConnected();
    context.appleMusicConnected = sources_.appleMusicConnected();
    context.youtubeSignedIn = services_.library.youtubeSignedIn();
    context.youtubeCanSignIn = services_.library.youtubeCanSignIn();
    if (profileOf(source_).searchesCatalogueOnRequest)
        context.youtubeRefusal = youtube_.standingRefusal();
    return context;
}

QList<QuickSearchViewModel::Row> QuickSearchViewModel::nextStepRows() const
{
    if (mode() != Mode::search)
        return {};
    QList<Row> rows;
    for (const auto step : QuickSearchNextStepPolicy::steps(nextStepContext()))
        rows.append(Row::ofStep(step));
    return rows;
}

void QuickSearchViewModel::settleNextStepMessage()
{
    if (mode() != Mode::search)
        return;
    const auto context = nextStepContext();
    const auto steps = QuickSearchNextStepPolicy::steps(context);
    const bool stepsSayWhatToDo = !steps.isEmpty() && QuickSearchNextStepPolicy::asksForAccount(context);
    if (stepsSayWhatToDo) {
        const QuickSearchSource::Availability available = sources_.of(source_).availability();
        // Cleared only while the line is still the source's own notice, so that a message from
        // elsewhere survives.
        if (available.kind == AvailabilityKind::notice && message_ == available.line)
            setMessage(std::nullopt);
    }
    // Explains the refusal only when the line is free and no search is loading or loaded. It runs
    // after the clearing above, which may just have freed the line.
    if (profileOf(source_).searchesCatalogueOnRequest && !query_.trimmed().isEmpty() && youtube_.state() == QuickSearchYouTubeCatalogue::State::idle
        && !message_ && context.youtubeRefusal) {
        if (const auto line = QuickSearchNextStepPolicy::limitReasonLine(*context.youtubeRefusal))
            setMessage(*line);
    }
}

} // namespace larkspin
