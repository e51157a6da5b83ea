/*
 * Turns the highlighted row into an action: playing a track, asking the YouTube catalogue, opening
 * a web search or taking a next step. Control enters at submit, which picks the path from the
 * row's kind, and the slower paths go on in coroutines. Work that brings another program forward
 * hides the surface first and waits 260 ms before acting. Coroutines test their stop token after
 * each wait, and results meant for the surface are also checked against the generation or
 * presentation they started in. Rows are rebuilt before the highlight moves, because the highlight
 * is found by searching the rows.
 */
#include "search/QuickSearchViewModel.h"

#include "platform/AccessibilityAnnouncer.h"
#include "search/QuickSearchYouTubePolicy.h"
#include "settings/SettingsStore.h"
#include "sources/profile/SourceProfile.h"

namespace larkspin {

void QuickSearchViewModel::submit()
{
    // A slow play still running swallows further submits, so pressing Return twice does not start
    // the track twice.
    if (playInFlight_)
        return;
    if (recognition_.active()) {
        recognition_.submit();
        return;
    }
    // With no row under the highlight, as in an empty list, Return can still start a catalogue
    // search, provided the source searches on request.
    if (highlightedIndex_ < 0 || highlightedIndex_ >= rows_.size()) {
        if (profileOf(source_).searchesCatalogueOnRequest)
            searchYouTubeCatalogue();
        return;
    }
    const Row& row = rows_[highlightedIndex_];
    switch (row.kind) {
    case Row::Kind::youtubeWebFallback:
        openWebFallback(query_);
        return;
    case Row::Kind::nextStep:
        performNextStep(row.step);
        return;
    case Row::Kind::youtubeHint:
        searchYouTubeCatalogue();
        return;
    // Target rows belong to recognition, which the branch above handles, so there is nothing to do
    // for one here.
    case Row::Kind::target:
        return;
    case Row::Kind::track:
        submitTrack(highlightedIndex_);
        return;
    }
}

// Plays the chosen track with all the listed tracks as its queue. Rows without a track are
// skipped, so the row number has to be translated: with rows track A, hint, track B and rowIndex
// 2, the queue is A, B and index is 1.
void QuickSearchViewModel::submitTrack(int rowIndex)
{
    QList<Track> tracks;
    int index = -1;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const Track* track = rows_.trackAt(i);
        if (!track)
            continue;
        // Taken before the append, when the queue's size is exactly the position this track is
        // about to get.
        if (i == rowIndex)
            index = int(tracks.size());
        tracks.append(*track);
    }
    // Still -1 when the row is out of range or carries no track; nothing has been changed by then.
    if (index < 0)
        return;
    if (services_.settings.playbackSource() != source_)
        services_.settings.setPlaybackSource(source_);
    const bool active = services_.actions.applicationActive && services_.actions.applicationActive();
    const QString front = services_.actions.frontApplication ? services_.actions.frontApplication() : QStringLiteral("-");
    log(QStringLiteral("quick search submit source=%1 appActive=%2 front=%3")
            .arg(toString(source_), active ? QStringLiteral("true") : QStringLiteral("false"),
                 front.isEmpty() ? QStringLiteral("-") : front));
    const PlaybackSource source = source_;
    // Such a source raises its own program, so the surface leaves first and the play follows after
    // the pause. The other sources play with the surface still open, so a failure can be shown in
    // it.
    if (profileOf(source).playRaisesItsProgram) {
        requestHide();
        detach([this, index, tracks, source](std::stop_token token) {
            return playAfterHide(index, tracks, source, token);
        });
        return;
    }
    const bool inFlight = sources_.of(source).playIsSlow(tracks[index]);
    if (inFlight) {
        setSearching(true);
        playInFlight_ = true;
    }
    // Captured now and compared when the play ends, to tell whether the surface is still in the
    // same showing.
    const int presentation = presentation_;
    detach([this, index, tracks, source, inFlight, presentation](std::stop_token token) {
        return playAndReport(index, tracks, source, inFlight, presentation, token);
    });
}

// The arguments are taken by value so that the coroutine owns them across its waits.
QCoro::Task<> QuickSearchViewModel::playAfterHide(int index, QList<Track> tracks, PlaybackSource source,
                                                  std::stop_token token)
{
    co_await services_.clock.sleep(kHideThenAct, token);
    if (token.stop_requested())
        co_return;
    const auto refused = co_await services_.playback.play(index, tracks, source);
    if (token.stop_requested())
        co_return;
    // The surface is already hidden, so a refusal goes to the log and not to the message line.
    if (refused)
        log(QStringLiteral("quick search ") + toString(source) + QStringLiteral(" play refused: ") + *refused);
}

QCoro::Task<> QuickSearchViewModel::playAndReport(int index, QList<Track> tracks, PlaybackSource source, bool inFlight,
                                                  int presentation, std::stop_token token)
{
    // A returned line is the reason the play failed and keeps the surface open; no line means it
    // worked, and the surface hides.
    const auto line = co_await services_.playback.play(index, tracks, source);
    if (token.stop_requested())
        co_return;
    // The outcome belongs to the showing it started in: a panel the user
    // has hidden and opened again is neither hidden nor written into.
    if (presentation != presentation_)
        co_return;
    if (inFlight) {
        setSearching(false);
        playInFlight_ = false;
    }
    if (line) {
        setMessage(*line);
        updateHeight();
        co_return;
    }
    requestHide();
}

// ---- the YouTube catalogue

void QuickSearchViewModel::searchYouTubeCatalogue()
{
    const QString trimmed = query_.trimmed();
    if (!profileOf(source_).searchesCatalogueOnRequest || youtube_.state() == QuickSearchYouTubeCatalogue::State::loading
        || trimmed.isEmpty())
        return;
    // A refusal known before asking ends the search here. The rows are rebuilt first so that the
    // fallback row can be found, then highlighted, then announced.
    if (const std::optional<Refusal> refusal = youtube_.begin()) {
        rebuildRows(false);
        highlightWebFallback();
        announceRefusal(*refusal);
        return;
    }
    setSearching(true);
    setMessage(std::nullopt);
    rebuildRows(false);
    // The first callback below reports the request as stale once generation_ has moved past this
    // value.
    const int generation = generation_;
    youtube_.ask(
        trimmed, [this, generation] { return generation != generation_; },
        [this](QuickSearchYouTubeCatalogue::Answer answer) { takeCatalogueAnswer(std::move(answer)); });
}

void QuickSearchViewModel::takeCatalogueAnswer(QuickSearchYouTubeCatalogue::Answer answer)
{
    // An answer that sets no line leaves the present message standing, which is different from
    // clearing it.
    if (answer.setsLine)
        setMessage(answer.line);
    rebuildRows(false);
    // Read after the rebuild, since highlightWebFallback searches the new rows.
    if (const auto refusal = youtube_.lastRefusal()) {
        highlightWebFallback();
        announceRefusal(*refusal);
    }
    setSearching(false);
    // Comes last, once both the message and the rows have settled.
    updateHeight();
}

// Moves the highlight to the first web fallback row, and leaves it where it is when there is none.
void QuickSearchViewModel::highlightWebFallback()
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_.kindAt(i) == Row::Kind::youtubeWebFallback) {
            setHighlightedIndex(int(i));
            return;
        }
    }
}

void QuickSearchViewModel::announceRefusal(Refusal refusal)
{
    // Reads as the refusal sentence, the row's title, then "is highlighted.", so callers move the
    // highlight before announcing.
    const QString text = QuickSearchYouTubePolicy::refusalSentence(refusal) + u' ' + webSearchRowTitle()
        + QStringLiteral(" is highlighted.");
    if (services_.announcer)
        services_.announcer->announce(text);
}

// ---- leaving for another window

void QuickSearchViewModel::hideThenAct(std::function<void()> act)
{
    requestHide();
    // One slot holds the delayed action, so a newer one takes the place of one still waiting. The
    // coroutine receives its own copy of act and does not depend on the closure's.
    delayedAction_.replace([this, act = std::move(act)](std::stop_token token) { return actAfterPause(act, token); });
}

QCoro::Task<> QuickSearchViewModel::actAfterPause(std::function<void()> act, std::stop_token token)
{
    co_await services_.clock.sleep(kHideThenAct, token);
    if (token.stop_requested())
        co_return;
    act();
}

void QuickSearchViewModel::openWebFallback(const QString& query)
{
    // A query that yields no search address does nothing, and the surface stays open.
    if (!YouTubeSearchFallbackPolicy::webSearchURL(query))
        return;
    // The browser is read now and captured with a copy of the query, so changes during the pause
    // do not affect what opens. The log gets the query's length, not its text.
    const YouTubeBrowser browser = webSearchBrowser();
    log(QStringLiteral("quick search web fallback queryLength=%1").arg(query.size()));
    hideThenAct([this, query, browser] {
        if (services_.actions.openYouTubeWebSearch)
            services_.actions.openYouTubeWebSearch(query, browser);
    });
}

void QuickSearchViewModel::performNextStep(QuickSearchNextStepPolicy::Step step)
{
    using Step = QuickSearchNextStepPolicy::Step;
    log(QStringLiteral("quick search next step %1 queryLength=%2")
            .arg(QuickSearchNextStepPolicy::toString(step))
            .arg(query_.size()));
    switch (step) {
    case Step::searchSpotifyApp: {
        const QString query = query_;
        hideThenAct([this, query] {
            if (services_.actions.openSpotifySearch)
                services_.actions.openSpotifySearch(query);
        });
        return;
    }
    case Step::searchAppleMusicInstead:
        // The one step that stays in the surface: it changes source without hiding.
        switchSource(PlaybackSource::music);
        return;
    case Step::connectSpotify:
    case Step::signInYouTube: {
        // Both steps lead to the settings window and differ just in the page: connectSpotify opens
        // Spotify's, signInYouTube opens YouTube's.
        const PlaybackSource page = step == Step::connectSpotify ? PlaybackSource::spotify : PlaybackSource::youtube;
        hideThenAct([this, page] {
            if (services_.actions.openSourceSettings)
                services_.actions.openSourceSettings(page);
        });
        return;
    }
    }
}

} // namespace larkspin
