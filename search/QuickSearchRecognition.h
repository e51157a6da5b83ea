#pragma once

#include "search/QuickSearchRow.h"
#include "search/QuickSearchRows.h"
#include "search/QuickSearchLibrary.h"
#include "search/RecognitionPlayback.h"
#include "search/ShazamRecognitionService.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

class QuickSearchSources;
class QuickSearchYouTubeCatalogue;
class SettingsStore;

// Song recognition inside quick search: listens while the surface is in its
// recognising mode, offers the recognised song's targets as rows and plays
// the song on the chosen one. The rows, the line and the source stay the
// surface's model's, reached through Surface. Main thread.
class QuickSearchRecognition : public QObject {
    Q_OBJECT
public:
    using Refusal = YouTubeSearchFallbackPolicy::Refusal;
    using Row = QuickSearchRow;

    // What recognition reads of the surface's model and asks of it.
    class Surface {
    public:
        virtual const QuickSearchRows& rows() const = 0;
        virtual int highlightedIndex() const = 0;
        virtual bool hasMessage() const = 0;
        // The showing the surface is in: a step of an earlier one is dropped.
        virtual int presentation() const = 0;
        virtual PlaybackSource source() const = 0;
        // The rows with one highlighted, and the line (none clears it); the
        // height follows.
        virtual void showRecognition(QList<Row> rows, int highlighted, std::optional<QString> line) = 0;
        virtual void showLine(std::optional<QString> line) = 0;
        // An empty search again, under the line or else the source's own.
        virtual void searchAgain(std::optional<QString> line) = 0;
        // The surface plays from the source from now on.
        virtual void playFrom(PlaybackSource source) = 0;
        virtual void setSearching(bool searching) = 0;
        virtual void cancelSearches() = 0;
        virtual void openWebFallback(const QString& query) = 0;
        virtual void announceRefusal(Refusal refusal) = 0;
        virtual void requestHide() = 0;
        // A fire-and-forget coroutine, stopped when the surface goes.
        virtual void detach(std::function<QCoro::Task<>(std::stop_token)> start) = 0;

    protected:
        ~Surface() = default;
    };

    struct Services {
        SettingsStore& settings;
        Clock& clock;
        QuickSearchLibrary& library;
        const QuickSearchSources& sources;
        const QuickSearchYouTubeCatalogue& youtube;
        RecognitionPlayback playback;
        SongRecognizerEngine& engine;
        // The pause between hiding the surface and playing in another app.
        Clock::Duration hideThenAct;
        std::function<void(const QString& message, const QString& category)> log;
        // Quick search's own log lines.
        std::function<void(const QString& message)> note;
    };

    QuickSearchRecognition(Services services, Surface& surface);

    bool active() const { return active_; }
    const std::optional<RecognisedSong>& song() const { return song_; }
    QString title() const;
    QString artist() const;
    QString artworkURL() const;
    ShazamRecognitionService& recogniser() { return *recogniser_; }

    void start();
    // Escape while listening: stops and searches again; false when not listening.
    bool escape();
    // Recognition ends without a word (the surface shows or hides anew).
    void end();
    // Return on the highlighted target.
    void submit();

signals:
    // Whether recognition is active, or its song, changed.
    void changed();

private:
    void stateChanged(const ShazamRecognitionService::State& state);
    void leave(std::optional<QString> message);
    void replaceYouTubeTarget(Refusal refusal);
    QCoro::Task<> playOnSpotify(RecognisedSong song, std::stop_token token);
    QCoro::Task<> playOn(RecognisedSong song, RecognitionPolicy::Target target, int presentation,
                         std::stop_token token);

    Services services_;
    Surface& surface_;
    std::unique_ptr<ShazamRecognitionService> recogniser_;
    bool active_ = false;
    std::optional<RecognisedSong> song_;
};

} // namespace larkspin
