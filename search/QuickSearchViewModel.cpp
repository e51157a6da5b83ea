/*
 * Drives one quick search surface: it holds the query, source, rows, highlight, message and
 * height, and signals their changes to the view. A new query or a switched source goes through
 * onQueryChanged, which cancels running searches, drops earlier results, shows the instant matches
 * and then schedules the network search. Recognition shows its rows and lines through the same
 * setters, so both modes share one list and one highlight. The height is summed from rows and
 * message, so updateHeight has to run after those are set.
 */
#include "search/QuickSearchViewModel.h"

#include "sources/profile/SourceProfile.h"
#include "logging/LogService.h"
#include "platform/SongRecognizerEngine.h"
#include "search/QuickSearchRowsPolicy.h"
#include "search/QuickSearchSourceMarkPolicy.h"
#include "settings/SettingsStore.h"

namespace larkspin {

// The argument is moved into services_, so the initialisers after it read services_ and never the
// emptied parameter.
QuickSearchViewModel::QuickSearchViewModel(Services services, bool showsRecentsWhenEmpty, QObject* parent)
    : QObject(parent), services_(std::move(services)), showsRecentsWhenEmpty_(showsRecentsWhenEmpty),
      sources_(services_.library, services_.sources),
      source_(services_.settings.playbackSource()),
      youtube_(services_.library, services_.allowance, services_.clock, services_.actions.openSettingsChord),
      recognition_({services_.settings, services_.clock, services_.library, sources_, youtube_,
                    RecognitionPlayback(services_.library, services_.allowance, services_.musicCatalog,
                                        services_.playback, services_.clock, services_.log),
                    services_.recognizerEngine, kHideThenAct, services_.log,
                    [this](const QString& message) { log(message); }},
                   *this)
{
    connect(&recognition_, &QuickSearchRecognition::changed, this, &QuickSearchViewModel::modeChanged);
    connect(&services_.settings, &SettingsStore::songRecognitionEnabledChanged, this,
            &QuickSearchViewModel::recognitionEnabledChanged);
    // A source switched on or off renumbers the ones after it.
    connect(&services_.settings, &SettingsStore::selfHostedEnabledChanged, this,
            &QuickSearchViewModel::sourceKeyHintChanged);
    connect(&services_.settings, &SettingsStore::localFilesEnabledChanged, this,
            &QuickSearchViewModel::sourceKeyHintChanged);
    // The hint belongs to the selected source, so it changes with the selection even when no
    // number does.
    connect(this, &QuickSearchViewModel::sourceChanged, this, &QuickSearchViewModel::sourceKeyHintChanged);
}

QuickSearchViewModel::~QuickSearchViewModel()
{
    // Stopped first, so no coroutine resumes into a half-destroyed model.
    detached_.clear();
    delayedAction_.cancel();
    youtube_.cancel();
    searchTask_.cancel();
}

// ---- state

void QuickSearchViewModel::setQuery(const QString& query)
{
    // Equal text starts no new search, which is why switchSource calls onQueryChanged itself.
    if (query == query_)
        return;
    query_ = query;
    emit queryChanged();
    onQueryChanged();
}

void QuickSearchViewModel::setHighlightedIndex(int index)
{
    if (index == highlightedIndex_)
        return;
    highlightedIndex_ = index;
    emit highlightedIndexChanged();
}

void QuickSearchViewModel::setMessage(std::optional<QString> message)
{
    if (message == message_)
        return;
    message_ = std::move(message);
    emit messageChanged();
}

void QuickSearchViewModel::setSearching(bool searching)
{
    if (searching == isSearching_)
        return;
    isSearching_ = searching;
    emit isSearchingChanged();
}

void QuickSearchViewModel::setRows(QuickSearchRows rows)
{
    rows_ = std::move(rows);
    // The model gets the query as it is now, so set the query before the rows or the next-step
    // titles show the old one. The hint is the Music app's whichever source is selected, because
    // it labels the row that switches to Apple Music.
    rowsModel_.setRows(rows_, query_,
                       QuickSearchSourceNumberPolicy::keyHint(offeredSources(), PlaybackSource::music));
    emit rowsChanged();
}

QString QuickSearchViewModel::sourceKey() const
{
    return QuickSearchSourceMarkPolicy::toString(QuickSearchSourceMarkPolicy::sourceFor(source_));
}

QString QuickSearchViewModel::sourceName() const
{
    return sources_.of(source_).name();
}

QString QuickSearchViewModel::sourceKeyHint() const
{
    return QuickSearchSourceNumberPolicy::keyHint(offeredSources(), source_);
}

QuickSearchSourceNumberPolicy::Offered QuickSearchViewModel::offeredSources() const
{
    // The Music source can be picked exactly where the Music app is installed.
    return {.musicInstalled = sources_.of(PlaybackSource::music).isSelectable(),
            .selfHostedEnabled = services_.settings.selfHostedEnabled(),
            .localFilesEnabled = services_.settings.localFilesEnabled()};
}

QString QuickSearchViewModel::placeholder() const
{
    return profileOf(source_).searchesOwnLibraryOnly ? QStringLiteral("Search your library…")
                                                     : QStringLiteral("Search music…");
}

// The recognise button shows only where a song matcher exists: elsewhere it
// could only say that nothing listens.
bool QuickSearchViewModel::recognitionEnabled() const
{
    return services_.settings.songRecognitionEnabled()
        && services_.recognizerEngine.authorizationStatus() != SongRecognizerEngine::Authorization::unsupported;
}

YouTubeBrowser QuickSearchViewModel::webSearchBrowser() const
{
    return services_.actions.webSearchBrowser ? services_.actions.webSearchBrowser() : YouTubeBrowser::chrome;
}

QString QuickSearchViewModel::webSearchRowTitle() const
{
    if (webSearchBrowser() == YouTubeBrowser::safari)
        return QStringLiteral("Search YouTube in Safari");
    // The callback is optional, so a surface without one still gets a general title.
    return services_.actions.webSearchRowTitle ? services_.actions.webSearchRowTitle()
                                               : QStringLiteral("Search YouTube in your browser");
}

void QuickSearchViewModel::log(const QString& message, const QString& category) const
{
    if (services_.log)
        services_.log(message, category);
    else
        LogService::shared().log(message, category);
}

void QuickSearchViewModel::requestHide()
{
    if (onRequestHide_)
        onRequestHide_();
}

void QuickSearchViewModel::detach(std::function<QCoro::Task<>(std::stop_token)> start)
{
    // Finished tasks are swept out here, when the next one is added. Each slot owns its task, and
    // keeping it in the list is what lets the destructor stop the ones still running.
    detached_.remove_if([](const std::unique_ptr<TaskSlot>& slot) { return !slot->isRunning(); });
    auto slot = std::make_unique<TaskSlot>();
    slot->replace(std::move(start));
    detached_.push_back(std::move(slot));
}

// ---- showing

void QuickSearchViewModel::prepareForShow()
{
    playInFlight_ = false;
    // The setting wins over the source left from the last showing, as it may have changed while
    // the surface was hidden.
    if (source_ != services_.settings.playbackSource()) {
        source_ = services_.settings.playbackSource();
        emit sourceChanged();
    }
    cancelSearches();
    recognition_.end();
    localTier_ = {};
    networkTier_.clear();
    youtube_.reset();
    // Runs onQueryChanged only if some text was left. With an already empty query nothing happens
    // here, so the steps around it do the clearing themselves.
    setQuery(QString());
    setRows({});
    setHighlightedIndex(0);
    setMessage(availabilityLine());
    if (showsRecentsWhenEmpty_)
        rebuildRows(true);
    // Raised on each showing, even when nothing else has changed since the last one.
    ++presentation_;
    emit presentationChanged();
    // Comes last because the height depends on the rows and message set above.
    updateHeight();
}

void QuickSearchViewModel::surfaceHidden()
{
    playInFlight_ = false;
    cancelSearches();
    recognition_.end();
}

void QuickSearchViewModel::cancelSearches()
{
    // Both searches are stopped and the busy state is cleared here, without waiting for the
    // cancelled tasks to do it.
    searchTask_.cancel();
    youtube_.cancel();
    setSearching(false);
}

// ---- the query

void QuickSearchViewModel::onQueryChanged()
{
    // Each change of query or source gets its own number, handed to the network search so that an
    // answer to an earlier one can be told from the current.
    const int generation = ++generation_;
    cancelSearches();
    networkTier_.clear();
    youtube_.reset();
    const QString trimmed = query_.trimmed();
    const QuickSearchSource::Availability available = sources_.of(source_).availability();
    // A notice shows its line and the search goes on; a blocked source shows its line and is not
    // searched.
    setMessage(available.kind == AvailabilityKind::ready ? std::nullopt : std::optional(available.line));
    // A query of spaces alone trims to nothing and is treated as an empty one.
    if (!trimmed.isEmpty() && available.kind != AvailabilityKind::blocked) {
        localTier_ = sources_.instantResults(source_, trimmed);
        // The instant matches are shown before the network search is scheduled, so they do not
        // wait for it.
        rebuildRows(true);
        scheduleNetworkSearch(trimmed, generation);
    } else {
        localTier_ = {};
        rebuildRows(true);
    }
}

std::optional<QString> QuickSearchViewModel::availabilityLine() const
{
    const QuickSearchSource::Availability available = sources_.of(source_).availability();
    if (available.kind == AvailabilityKind::ready)
        return std::nullopt;
    return available.line;
}

// ---- sources

void QuickSearchViewModel::switchSourceNumber(int number)
{
    // A number past the offered sources does nothing, such as 4 when only three are offered.
    if (const std::optional<PlaybackSource> source = QuickSearchSourceNumberPolicy::sourceAt(offeredSources(), number))
        switchSource(*source);
}

void QuickSearchViewModel::switchSource(PlaybackSource source)
{
    if (source == source_ || !sources_.of(source).isSelectable())
        return;
    const PlaybackSource old = source_;
    services_.settings.setPlaybackSource(source);
    log(QStringLiteral("quick search source %1 -> %2").arg(toString(old), toString(source)));
    source_ = source;
    emit sourceChanged();
    youtube_.reset();
    networkTier_.clear();
    // The text has not changed, so setQuery would return early; this call repeats the search in
    // the new source.
    onQueryChanged();
}

// ---- highlight and keys

void QuickSearchViewModel::moveHighlight(int delta)
{
    // With no rows the upper bound below would be -1, under the lower bound of 0, which std::clamp
    // does not allow.
    if (rows_.isEmpty())
        return;
    // Added in 64 bits so that a large step cannot overflow. With six rows and row 2 highlighted,
    // a step of 10 gives 12 and stops at 5; a step of -5 gives -3 and stops at 0.
    const qint64 target = qint64(highlightedIndex_) + delta;
    setHighlightedIndex(int(std::clamp<qint64>(target, 0, rows_.size() - 1)));
}

bool QuickSearchViewModel::handleEscape()
{
    return recognition_.escape();
}

void QuickSearchViewModel::activateRow(int index)
{
    if (index < 0 || index >= rows_.size())
        return;
    // submit takes no index, so the highlight has to be moved to the chosen row first.
    setHighlightedIndex(index);
    submit();
}

// ---- heights

double QuickSearchViewModel::topHeight() const
{
    // Grows only once recognition has a song; while it is active without one, the height stays 56.
    return recognition_.active() && recognition_.song() ? 72 : 56;
}

double QuickSearchViewModel::listHeight() const
{
    // Works back from updateHeight's sum, so the 40 and 12 must match the values there. A height
    // of 308 with a message and no song leaves 308 - 56 - 40 - 12 = 200. Without rows the result
    // would be negative, hence the floor of 0.
    const double height = desiredHeight_ - topHeight() - (message_ ? 40 : 0) - 12;
    return height > 0 ? height : 0;
}

bool QuickSearchViewModel::showsMarkDisclaimer() const
{
    // Looks at the same number of rows as updateHeight, so a mark further down the list does not
    // bring up the line.
    return QuickSearchRowsPolicy::showsMarkDisclaimer(source_, rows_, kRowsInHeight);
}

void QuickSearchViewModel::updateHeight()
{
    double height = topHeight();
    if (message_)
        height += 40;
    if (!rows_.isEmpty()) {
        double list = 0;
        // Rows past kRowsInHeight add nothing. Rows of 132 in total give 56 + 132 + 12 = 200; a
        // message makes that 240, and the disclaimer adds another 28.
        const qsizetype count = std::min<qsizetype>(rows_.size(), kRowsInHeight);
        for (qsizetype i = 0; i < count; ++i)
            list += rows_[i].height();
        height += list + 12;
        if (showsMarkDisclaimer())
            height += 28;
    }
    // Signals only a real change, so callers may update as often as they like.
    if (height == desiredHeight_)
        return;
    desiredHeight_ = height;
    emit desiredHeightChanged(desiredHeight_);
}

// ---- recognition

void QuickSearchViewModel::startRecognition()
{
    recognition_.start();
}

void QuickSearchViewModel::showRecognition(QList<Row> rows, int highlighted, std::optional<QString> line)
{
    setRows(std::move(rows));
    setHighlightedIndex(highlighted);
    setMessage(std::move(line));
    // One update after all three are in place, so the view does not pass through heights in
    // between.
    updateHeight();
}

void QuickSearchViewModel::showLine(std::optional<QString> line)
{
    setMessage(std::move(line));
    updateHeight();
}

void QuickSearchViewModel::searchAgain(std::optional<QString> line)
{
    // Cleared directly, because setQuery does nothing when the query is already empty.
    setRows({});
    setHighlightedIndex(0);
    setQuery(QString());
    // Set after the query, since onQueryChanged puts its own availability line there and would
    // overwrite the one passed in.
    setMessage(line ? line : availabilityLine());
    updateHeight();
}

void QuickSearchViewModel::playFrom(PlaybackSource source)
{
    // Setting and model are compared separately, as either may already be at the source. Unlike
    // switchSource, this starts no new search, so the query and the rows stay as they are.
    if (services_.settings.playbackSource() != source)
        services_.settings.setPlaybackSource(source);
    if (source_ != source) {
        source_ = source;
        emit sourceChanged();
    }
}

} // namespace larkspin
