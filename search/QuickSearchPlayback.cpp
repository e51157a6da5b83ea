/*
 * Routes a chosen result to the target registered for its source. The play method checks the
 * index, writes a log line, looks the target up and hands it the tracks with two callbacks,
 * through which the target can ask for a transient playlist or log in turn. The targets and the
 * clock are held by pointer and not owned, so they must outlive this object and its copies.
 */
#include "search/QuickSearchPlayback.h"

#include "library/YouTubeAddress.h"
#include "logging/LogService.h"

#include <algorithm>

namespace larkspin {

QuickSearchPlayback::QuickSearchPlayback(Targets targets, Clock& clock, Log log)
    : targets_(std::move(targets)), clock_(&clock), log_(std::move(log))
{
}

QString QuickSearchPlayback::musicUnavailableLine()
{
    return QStringLiteral("Apple Music isn't available on this system.");
}

QCoro::Task<std::optional<QString>> QuickSearchPlayback::play(int index, QList<Track> tracks,
                                                              PlaybackSource source) const
{
    // Comes before everything else because the targets index the list without a check of their
    // own.
    if (index < 0 || index >= tracks.size())
        co_return std::nullopt;
    log(QStringLiteral("queue track-set source=%1 reason=quick-search index=%2 count=%3")
            .arg(toString(source))
            .arg(index)
            .arg(tracks.size()),
        QStringLiteral("queue"));
    ResultTarget* target = targetFor(source);
    if (!target)
        co_return std::nullopt;
    // Both callbacks capture this object, so it must stay alive until the awaited target has
    // finished.
    ResultPlayContext context{[this](const QList<Track>& list) { return transientPlaylist(list); },
                              [this](const QString& message, const QString& category) { log(message, category); }};
    co_return co_await target->play(index, std::move(tracks), std::move(context));
}

ResultTarget* QuickSearchPlayback::targetFor(PlaybackSource source) const
{
    // If two targets answer for one source, the first in the list wins.
    const auto found = std::find_if(targets_.sources.cbegin(), targets_.sources.cend(),
                                    [source](const ResultTarget* target) { return target->source() == source; });
    return found == targets_.sources.cend() ? nullptr : *found;
}

Playlist QuickSearchPlayback::transientPlaylist(const QList<Track>& tracks) const
{
    Playlist playlist;
    playlist.id = kPlaylistID.toString();
    playlist.title = kPlaylistTitle.toString();
    // Milliseconds become seconds with the fraction kept: 1500 gives 1.5.
    playlist.fetchedAt = double(clock_->nowMs()) / 1000.0;
    playlist.items = tracks;
    return playlist;
}

QString QuickSearchPlayback::youtubeURL(const Track& track)
{
    // An id of spaces alone trims to nothing and falls through to the source address.
    const QString videoID = track.videoID.trimmed();
    if (!videoID.isEmpty())
        return YouTubeAddress::watchURL(videoID);
    const QString sourceURL = track.sourceURL.trimmed();
    if (!sourceURL.isEmpty())
        return sourceURL;
    return YouTubeAddress::watchURL(track.id);
}

void QuickSearchPlayback::log(const QString& message, const QString& category) const
{
    if (log_)
        log_(message, category);
    else
        LogService::shared().log(message, category);
}

} // namespace larkspin
