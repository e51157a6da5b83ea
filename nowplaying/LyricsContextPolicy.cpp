/*
 * Builds the description of a track for lyrics from the display state and, for YouTube, from a
 * browser tab's report as well. The tab contributes only when it is judged to show what the
 * display shows, and then mainly fills gaps the display leaves. Without a title there is no
 * context at all. Blank artists and albums and unusable durations become absent values.
 */
#include "nowplaying/LyricsContextPolicy.h"

#include "bridge/wire/YouTubeTabState.h"
#include "core/Normalizer.h"
#include "core/PlayerState.h"
#include "titles/TitleCleaner.h"
#include "nowplaying/YouTubeURLPolicy.h"

#include <QUrl>

#include <cmath>

namespace larkspin::LyricsContextPolicy {

namespace {

std::optional<QString> nonEmpty(const QString& text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    return text ? nonEmpty(*text) : std::nullopt;
}

std::optional<double> knownDuration(double seconds)
{
    // NaN, infinity, zero and negative lengths all count as unknown, which lets the tab's duration
    // step in.
    if (!std::isfinite(seconds) || seconds <= 0) {
        return std::nullopt;
    }
    return seconds;
}

QString videoIDIn(const QString& address)
{
    return Normalizer::extractVideoID(address).value_or(QString()).trimmed();
}

bool isPlaying(const PlayerState& display)
{
    return display.state.trimmed() == u"playing";
}

} // namespace

std::optional<LyricsTrackContext> youtubeContext(const PlayerState& display, const std::optional<YouTubeTabState>& tab,
                                                 qint64 nowMs, QStringView youtubeMusicHost)
{
    const QString displayURL = display.url.trimmed();
    const QString displayVideoID = videoIDIn(displayURL);

    QString tabURL;
    QString tabVideoID;
    bool fresh = false;
    if (tab) {
        tabURL = tab->url.trimmed();
        // A state that carries a video ID, even an empty one, is believed over
        // its address.
        tabVideoID = tab->videoID ? tab->videoID->trimmed() : videoIDIn(tabURL);
        // The age (now minus the report's time) must lie in [0, 15 s); a report
        // from the future is not fresh. Compared without the subtraction, so a
        // wild timestamp from a page cannot overflow it.
        const qint64 updated = tab->updatedAtMs;
        // With the 15 s window and nowMs at 100,000, a report from 85,001 is fresh and one from
        // 85,000 is not.
        const bool sane = updated <= nowMs && updated > nowMs - kFreshTabMs;
        fresh = sane && YouTubeURLPolicy::isYouTubeURL(tabURL);
    }

    // Two video IDs decide alone, even if the addresses differ. Failing that, the addresses must
    // be equal. Freshness counts only when the display has no address to compare, so an old report
    // can still match by ID or address.
    bool matches = false;
    if (!displayVideoID.isEmpty() && !tabVideoID.isEmpty()) {
        matches = displayVideoID == tabVideoID;
    } else if (!displayURL.isEmpty()) {
        matches = !tabURL.isEmpty() && tabURL == displayURL;
    } else {
        matches = fresh;
    }

    QString url;
    QString videoID;
    if (!displayURL.isEmpty() && !displayVideoID.isEmpty()) {
        url = displayURL;
        videoID = displayVideoID;
    } else if (!displayURL.isEmpty()) {
        url = displayURL;
        // The display's address holds no video ID here, so a match means equal addresses and the
        // tab's ID belongs to this one.
        videoID = matches ? tabVideoID : QString();
    } else if (matches) {
        url = tabURL;
        videoID = tabVideoID;
    }
    // A match implies that tab has a value, since each way to match needs its ID, its address or
    // its freshness; the dereferences here and below rely on that.
    const QString tabTitle = matches ? tab->title.trimmed() : QString();

    QString title = display.track.trimmed();
    if (title.isEmpty()) {
        title = TitleCleaner::cleanYouTubeTitle(tabTitle).trimmed();
    }
    if (title.isEmpty()) {
        return std::nullopt;
    }

    LyricsTrackContext context;
    context.artist = nonEmpty(display.artist);
    if (!context.artist && matches) {
        context.artist = nonEmpty(TitleCleaner::cleanYouTubeArtist(nonEmpty(tab->channel)));
    }
    context.duration = knownDuration(display.duration);
    if (!context.duration && matches) {
        context.duration = knownDuration(tab->duration);
    }
    // Hosts are compared whole, without regard to case; an address without a host counts as plain
    // YouTube.
    const QString host = QUrl(url).host().toLower();
    context.source = !host.isEmpty() && host == youtubeMusicHost.toString().toLower() ? LyricsSource::youtubeMusic
                                                                                        : LyricsSource::youtube;
    context.title = title;
    // The tab's title goes in uncleaned, even when the title above came from the display.
    context.rawTitle = tabTitle.isEmpty() ? title : tabTitle;
    context.url = url;
    context.videoID = nonEmpty(videoID);
    context.isPlaying = isPlaying(display);
    return context;
}

std::optional<LyricsTrackContext> displayContext(LyricsSource source, const PlayerState& display,
                                                 const std::optional<QString>& trackId)
{
    const QString title = display.track.trimmed();
    if (title.isEmpty()) {
        return std::nullopt;
    }
    LyricsTrackContext context;
    context.source = source;
    // The given ID is passed on as it is, without the trimming the display's texts get.
    context.videoID = trackId;
    context.title = title;
    context.artist = nonEmpty(display.artist);
    context.rawTitle = title;
    context.album = nonEmpty(display.album);
    context.duration = knownDuration(display.duration);
    context.isPlaying = isPlaying(display);
    return context;
}

} // namespace larkspin::LyricsContextPolicy
