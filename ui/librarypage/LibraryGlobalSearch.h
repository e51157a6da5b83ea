#pragma once


#include "core/PlaybackSource.h"
#include "core/Track.h"
#include "core/TrackPicks.h"
#include "core/async/TaskSlot.h"
#include "ui/librarypage/KeyedListModel.h"

#include <QList>
#include <QString>

#include <optional>
#include <stop_token>
#include <utility>

namespace larkspin {

class LibraryPageModel;
struct LibraryPageServices;

// The library page's search of the active source: the local tier at once,
// the source's network tier after the page's delay, YouTube's online search
// on request, the Apple Music access it asks for, and the result rows with
// their play, queue and save actions. Its waits stop when the page resets it.
class LibraryGlobalSearch {
public:
    explicit LibraryGlobalSearch(LibraryPageModel& page);

    KeyedListModel* rows() { return &rows_; }
    const QString& text() const { return text_; }
    void setText(const QString& text);
    bool busy() const { return loading_ || onlineLoading_; }
    bool loading() const { return loading_; }
    const TrackPicks& results() const { return results_; }
    const QList<Track>& onlineResults() const { return online_; }
    const std::optional<QString>& message() const { return message_; }
    void setMessage(std::optional<QString> line);

    void searchYouTubeOnline();
    void clear();
    // Forgets the search and stops its waits (the page left the screen).
    void reset();
    void refreshRows();

    void resultClicked(const QString& key);
    void resultQueue(const QString& key, bool next);
    void toggleSpotifySaved(const QString& key);

private:
    const LibraryPageServices& s() const;
    void schedule(const QString& text);
    QCoro::Task<> runNetworkTier(PlaybackSource source, QString query, std::stop_token stop);
    // The answers land only while the page still shows the source that asked.
    QCoro::Task<> runYouTubeOnline(PlaybackSource asking, QString query, std::stop_token stop);
    void requestAppleMusicAccessIfNeeded(PlaybackSource asking);
    std::optional<std::pair<Track, QList<Track>>> resultForKey(const QString& key) const;

    LibraryPageModel& page_;
    KeyedListModel rows_;
    QString text_;
    TrackPicks results_;
    QList<Track> online_;
    TaskSlot networkTask_;
    bool loading_ = false;
    std::optional<QString> message_;
    bool onlineLoading_ = false;
    TaskSlot onlineTask_;
    bool appleMusicPromptRequested_ = false;
    TaskSlot accessTask_;
    QList<Track> spotifyResultsShown_;
};

} // namespace larkspin
