#pragma once

#include "core/PlaybackSource.h"
#include "core/Track.h"
#include "core/async/Clock.h"
#include "search/QuickSearchTargets.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

// Plays a list of result tracks from a chosen index on one source and answers
// the text to show when the source refused. Keeps no state: quick search, the
// recognised-song player and the library page each hold a copy.
class QuickSearchPlayback {
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    // The id and title of the transient list a played search goes into; each
    // play replaces the one before on that store.
    static constexpr QStringView kPlaylistID = u"mix-search";
    static constexpr QStringView kPlaylistTitle = u"Search";

    struct Targets {
        // One per source a result can play on (QuickSearchResultTargets.h);
        // a result of a source without one plays nothing.
        QList<ResultTarget*> sources;
    };

    QuickSearchPlayback(Targets targets, Clock& clock, Log log = {});

    // None when the play started or there was nothing to play (an index
    // outside the list), else the text to show. Suspends only while an Apple
    // Music row starts; the caller checks what it still needs afterwards.
    QCoro::Task<std::optional<QString>> play(int index, QList<Track> tracks, PlaybackSource source) const;

    // The YouTube address of a track: its trimmed video id on the watch page,
    // else its trimmed source address unchanged, else its id on the watch page.
    static QString youtubeURL(const Track& track);

    // The refusal shown for a Music row where there is no Music app.
    static QString musicUnavailableLine();

private:
    ResultTarget* targetFor(PlaybackSource source) const;
    Playlist transientPlaylist(const QList<Track>& tracks) const;
    void log(const QString& message, const QString& category) const;

    Targets targets_;
    Clock* clock_;
    Log log_;
};

} // namespace larkspin
