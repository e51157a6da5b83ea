#pragma once

#include "bridge/YouTubeBrowser.h"
#include "core/PlaybackSource.h"
#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "search/QuickSearchCandidates.h"
#include "search/QuickSearchLibrary.h"
#include "search/QuickSearchPlayback.h"
#include "search/QuickSearchRecognition.h"
#include "search/QuickSearchRow.h"
#include "search/QuickSearchRows.h"
#include "search/QuickSearchRowsModel.h"
#include "search/QuickSearchSourceNumberPolicy.h"
#include "search/QuickSearchSources.h"
#include "search/QuickSearchYouTubeCatalogue.h"
#include "sources/youtube/YouTubeSearchAllowance.h"

#include <QObject>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class AccessibilityAnnouncer;
class SettingsStore;

// The model behind both quick-search surfaces (the floating panel and the
// player's search pane): the query, the rows and their highlight, a status
// line, the surface's source and the height the surface should take. It
// searches the source in an instant and a delayed network tier, offers next
// steps when the source cannot answer, runs song recognition and plays a pick.
//
// Main thread. Every asynchronous result carries the query generation (or,
// for a play, the presentation) it started in and is dropped once that has
// moved on. What each source offers (availability, whether it can be
// picked, its tiers) is its QuickSearchSource's. Files:
// QuickSearchViewModel.cpp (state, query pipeline, switching, highlight,
// heights, what recognition shows), _Rows.cpp (the network tier and rows),
// _Actions.cpp (submit, the YouTube catalogue's answers, web fallback, next
// steps). The YouTube catalogue tier is QuickSearchYouTubeCatalogue's, song
// recognition QuickSearchRecognition's.
class QuickSearchViewModel : public QObject, private QuickSearchRecognition::Surface {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QObject* rows READ rowsModel CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowsChanged)
    Q_PROPERTY(int highlightedIndex READ highlightedIndex WRITE setHighlightedIndex NOTIFY highlightedIndexChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)
    Q_PROPERTY(QString sourceKey READ sourceKey NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceKeyHint READ sourceKeyHint NOTIFY sourceKeyHintChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY sourceChanged)
    Q_PROPERTY(double desiredHeight READ desiredHeight NOTIFY desiredHeightChanged)
    Q_PROPERTY(double topHeight READ topHeight NOTIFY desiredHeightChanged)
    Q_PROPERTY(double listHeight READ listHeight NOTIFY desiredHeightChanged)
    Q_PROPERTY(int presentation READ presentation NOTIFY presentationChanged)
    Q_PROPERTY(bool recognising READ recognising NOTIFY modeChanged)
    Q_PROPERTY(bool hasRecognisedSong READ hasRecognisedSong NOTIFY modeChanged)
    Q_PROPERTY(QString recognisedTitle READ recognisedTitle NOTIFY modeChanged)
    Q_PROPERTY(QString recognisedArtist READ recognisedArtist NOTIFY modeChanged)
    Q_PROPERTY(QString recognisedArtworkURL READ recognisedArtworkURL NOTIFY modeChanged)
    Q_PROPERTY(QString youtubeHintText READ youtubeHintText NOTIFY youtubeHintTextChanged)
    Q_PROPERTY(bool showsMarkDisclaimer READ showsMarkDisclaimer NOTIFY rowsChanged)
    Q_PROPERTY(QString webSearchRowTitle READ webSearchRowTitle NOTIFY rowsChanged)
    Q_PROPERTY(bool recognitionEnabled READ recognitionEnabled NOTIFY recognitionEnabledChanged)
    Q_PROPERTY(QObject* recogniser READ recogniserObject CONSTANT)
public:
    using Log = std::function<void(const QString& message, const QString& category)>;
    using Refusal = YouTubeSearchFallbackPolicy::Refusal;
    using Row = QuickSearchRow;

    enum class Mode { search, recognising };
    using CatalogueState = QuickSearchYouTubeCatalogue::State;

    // What the model asks of the desktop and the other windows.
    struct Actions {
        std::function<void(const QString& query, YouTubeBrowser browser)> openYouTubeWebSearch;
        std::function<void(const QString& query)> openSpotifySearch;
        // The settings window at the source page of Spotify or YouTube.
        std::function<void(PlaybackSource page)> openSourceSettings;
        // The open-settings shortcut's glyphs; none when it is switched off.
        std::function<std::optional<QString>()> openSettingsChord;
        std::function<YouTubeBrowser()> webSearchBrowser;
        // "Search YouTube in <browser>".
        std::function<QString()> webSearchRowTitle;
        std::function<bool()> applicationActive;
        // The front application's name; "-" when none is known.
        std::function<QString()> frontApplication;
    };

    struct Services {
        SettingsStore& settings;
        Clock& clock;
        QuickSearchLibrary& library;
        // One per source, owned by the composition root.
        QList<QuickSearchSource*> sources;
        YouTubeSearchAllowance& allowance;
        QuickSearchPlayback playback;
        SongRecognizerEngine& recognizerEngine;
        MusicCatalogPlayback* musicCatalog = nullptr;
        AccessibilityAnnouncer* announcer = nullptr;
        Actions actions;
        Log log;
    };

    static constexpr Clock::Duration kNetworkDelay = std::chrono::milliseconds(300);
    static constexpr Clock::Duration kHideThenAct = std::chrono::milliseconds(260);
    static constexpr int kRowsInHeight = 8;

    QuickSearchViewModel(Services services, bool showsRecentsWhenEmpty, QObject* parent = nullptr);
    ~QuickSearchViewModel() override;

    // ---- state the surfaces read
    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    const QuickSearchRows& rows() const override { return rows_; }
    int rowCount() const { return int(rows_.size()); }
    QObject* rowsModel() { return &rowsModel_; }
    int highlightedIndex() const override { return highlightedIndex_; }
    void setHighlightedIndex(int index);
    bool isSearching() const { return isSearching_; }
    bool playInFlight() const { return playInFlight_; }
    const std::optional<QString>& message() const { return message_; }
    QString messageText() const { return message_.value_or(QString()); }
    bool hasMessage() const override { return message_.has_value(); }
    PlaybackSource source() const override { return source_; }
    QString sourceKey() const;
    QString sourceName() const;
    // The keys that pick the surface's source ("Ctrl+1"); empty when the
    // source is not offered on this system.
    QString sourceKeyHint() const;
    QString placeholder() const;
    double desiredHeight() const { return desiredHeight_; }
    double topHeight() const;
    double listHeight() const;
    int presentation() const override { return presentation_; }
    Mode mode() const { return recognition_.active() ? Mode::recognising : Mode::search; }
    bool recognising() const { return recognition_.active(); }
    const std::optional<RecognisedSong>& recognisedSong() const { return recognition_.song(); }
    bool hasRecognisedSong() const { return recognition_.song().has_value(); }
    QString recognisedTitle() const { return recognition_.title(); }
    QString recognisedArtist() const { return recognition_.artist(); }
    QString recognisedArtworkURL() const { return recognition_.artworkURL(); }
    const QString& youtubeHintText() const { return youtubeHintText_; }
    bool showsMarkDisclaimer() const;
    QString webSearchRowTitle() const;
    YouTubeBrowser webSearchBrowser() const;
    bool recognitionEnabled() const;
    ShazamRecognitionService& recogniser() { return recognition_.recogniser(); }
    QObject* recogniserObject() { return &recognition_.recogniser(); }
    QuickSearchSources& sources() { return sources_; }
    bool showsRecentsWhenEmpty() const { return showsRecentsWhenEmpty_; }
    CatalogueState catalogueState() const { return youtube_.state(); }

    // The owning surface hides when asked.
    void setOnRequestHide(std::function<void()> hide) { onRequestHide_ = std::move(hide); }

    // ---- actions
    void prepareForShow();
    Q_INVOKABLE void moveHighlight(int delta);
    void switchSource(PlaybackSource source);
    // Ctrl+<number>: the number-th source offered (QuickSearchSourceNumberPolicy).
    Q_INVOKABLE void switchSourceNumber(int number);
    Q_INVOKABLE bool handleEscape();
    Q_INVOKABLE void submit();
    // A click: highlight the row, then submit.
    Q_INVOKABLE void activateRow(int index);
    Q_INVOKABLE void startRecognition();
    // The surface hid: searches, plays in flight and recognition end.
    void surfaceHidden();
    void cancelSearches() override;

signals:
    void queryChanged();
    void rowsChanged();
    void highlightedIndexChanged();
    void isSearchingChanged();
    void messageChanged();
    void sourceChanged();
    void sourceKeyHintChanged();
    void desiredHeightChanged(double height);
    void presentationChanged();
    void modeChanged();
    void youtubeHintTextChanged();
    void recognitionEnabledChanged();

private:
    using AvailabilityKind = QuickSearchSource::AvailabilityKind;

    // ---- QuickSearchViewModel.cpp
    void onQueryChanged();
    std::optional<QString> availabilityLine() const;
    QuickSearchSourceNumberPolicy::Offered offeredSources() const;
    void updateHeight();
    void setMessage(std::optional<QString> message);
    void setSearching(bool searching) override;
    void setRows(QuickSearchRows rows);
    void log(const QString& message, const QString& category = QStringLiteral("hotkey")) const;
    void requestHide() override;
    // A fire-and-forget coroutine, stopped when the model goes.
    void detach(std::function<QCoro::Task<>(std::stop_token)> start) override;
    // What recognition shows through the model.
    void showRecognition(QList<Row> rows, int highlighted, std::optional<QString> line) override;
    void showLine(std::optional<QString> line) override;
    void searchAgain(std::optional<QString> line) override;
    void playFrom(PlaybackSource source) override;

    // ---- QuickSearchViewModel_Rows.cpp
    void rebuildRows(bool resetHighlight);
    void scheduleNetworkSearch(const QString& query, int generation);
    QCoro::Task<> networkSearch(QString query, int generation, std::stop_token token);
    void takeNetworkTier(const QuickSearchSource::Found& found);
    QList<Row> recentRows() const;
    QuickSearchNextStepPolicy::Context nextStepContext() const;
    QList<Row> nextStepRows() const;
    void settleNextStepMessage();

    // ---- QuickSearchViewModel_Actions.cpp
    void submitTrack(int rowIndex);
    QCoro::Task<> playAfterHide(int index, QList<Track> tracks, PlaybackSource source, std::stop_token token);
    QCoro::Task<> playAndReport(int index, QList<Track> tracks, PlaybackSource source, bool inFlight,
                                int presentation, std::stop_token token);
    void searchYouTubeCatalogue();
    void takeCatalogueAnswer(QuickSearchYouTubeCatalogue::Answer answer);
    void openWebFallback(const QString& query) override;
    void performNextStep(QuickSearchNextStepPolicy::Step step);
    // Hides the surface, then acts 260 ms later unless the model is asked
    // to act again or goes.
    void hideThenAct(std::function<void()> act);
    QCoro::Task<> actAfterPause(std::function<void()> act, std::stop_token token);
    void highlightWebFallback();
    void announceRefusal(Refusal refusal) override;

    Services services_;
    const bool showsRecentsWhenEmpty_;
    QuickSearchSources sources_;
    QuickSearchRowsModel rowsModel_;

    QString query_;
    QuickSearchRows rows_;
    int highlightedIndex_ = 0;
    bool isSearching_ = false;
    bool playInFlight_ = false;
    std::optional<QString> message_;
    PlaybackSource source_;
    double desiredHeight_ = 56;
    int presentation_ = 0;
    QString youtubeHintText_ = QStringLiteral("Press Return to search YouTube");
    std::function<void()> onRequestHide_;

    int generation_ = 0;
    TrackPicks localTier_;
    QList<Track> networkTier_;
    QuickSearchYouTubeCatalogue youtube_;
    QuickSearchRecognition recognition_;

    TaskSlot searchTask_;
    TaskSlot delayedAction_;
    std::list<std::unique_ptr<TaskSlot>> detached_;
};

} // namespace larkspin
