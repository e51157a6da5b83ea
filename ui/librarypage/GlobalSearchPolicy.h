#pragma once

#include "core/PlaybackSource.h"
#include "core/Track.h"
#include "core/TrackPicks.h"
#include "ui/librarypage/LibraryListPolicy.h"

#include <QList>
#include <QString>

#include <optional>

// The library page's search of the active source: the placeholder, the local
// matching and merging rules, which sources have a network tier, the Apple
// Music access line and the rows of the result pane. Pure functions.
namespace larkspin::GlobalSearchPolicy {

using LibraryListPolicy::AppleMusicStatus;

// A result's identity for matching and de-duplication: its video ID, else its id.
QString resultKey(const Track& track);

QString placeholder(PlaybackSource source, bool spotifyConnected);

// The candidates (in order, first occurrence of a key kept) whose title and
// artist hold every word of the query, in any order and letter case.
QList<Track> localMatches(const QList<Track>& candidates, const QString& query);
// `existing`, then the tracks of `incoming` whose key is not yet listed.
QList<Track> mergeSearch(const QList<Track>& existing, const QList<Track>& incoming);

bool networkTierRuns(PlaybackSource source, bool spotifyConnected, AppleMusicStatus musicStatus);
// The network tier waits for two characters.
bool networkTierStarts(PlaybackSource source, bool spotifyConnected, AppleMusicStatus musicStatus,
                       const QString& query);

std::optional<QString> appleMusicSearchLine(AppleMusicStatus status, std::optional<bool> canPlayCatalogContent);

inline constexpr auto spotifyConnectLine = "Connect Spotify in Settings to search the whole catalogue.";
inline constexpr auto youtubeNothingLine = "YouTube found nothing for that.";
inline constexpr auto youtubeSignInLine = "YouTube search needs the YouTube sign-in. Connect it in Settings.";

QString youtubeButtonTitle(bool loading, const QString& query);

// ---- the result pane
enum class ResultRowKind { youtubeButton, message, label, result, spotifyResult };
enum class ResultList { online, library, spotify };

struct ResultRow {
    ResultRowKind kind = ResultRowKind::label;
    QString key;
    QString text;
    ResultList list = ResultList::library;
    int index = -1;
    bool operator==(const ResultRow&) const = default;
};

struct PaneInputs {
    PlaybackSource source = PlaybackSource::youtube;
    QString query; // the field's text
    TrackPicks libraryResults;
    QList<Track> onlineResults;
    bool loading = false;
    std::optional<QString> message;
    bool onlineLoading = false;
    // The build can sign in to Google, without which YouTube's catalogue
    // answers nothing: no button offers it then.
    bool youtubeCatalogueOffered = true;
    bool spotifyConnected = false;
    QList<Track> spotifyResults;
    bool spotifyInFlight = false;
};
// The pane's rows: `rows`, then a result row for each of the first
// `libraryHits` library results, keyed by TrackPicks::keyAt under
// libraryKeyPrefix when the list reads them.
struct Pane {
    QList<ResultRow> rows;
    qsizetype libraryHits = 0;
};
inline constexpr auto libraryKeyPrefix = "library-";
Pane paneRows(const PaneInputs& in);
QString emptyLabel(PlaybackSource source);

} // namespace larkspin::GlobalSearchPolicy
