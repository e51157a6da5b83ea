/*
 * Checks the popover's layout rules as plain functions, with no model or view: sizes worked out
 * from the cover side, whether an ad is presented, and which song its titles name. The ad tests
 * start from one set of inputs, an ad over a held song, and alter a few fields per case, so a
 * differing result comes down to those fields.
 */
#include "ui/panel/PopoverLayoutPolicy.h"
#include "ui/panel/SourceFactsPolicy.h"

#include <gtest/gtest.h>

#include <functional>

using namespace larkspin;
namespace Popover = larkspin::PopoverLayoutPolicy;

namespace {

// Eleven characters, the length of a YouTube video identifier, so videoOf('b') is "bbbbbbbbbbb"
// and different letters give different videos.
QString videoOf(char letter)
{
    return QString(11, QChar(letter));
}

QString watchOf(char letter)
{
    return QStringLiteral("https://www.youtube.com/watch?v=") + videoOf(letter);
}

// The id is trimmed but videoID keeps the text as given, so a test can put stray whitespace into
// the field that is matched.
Track playlistItem(const QString& videoID, const QString& title, const QString& channel)
{
    Track t;
    t.id = videoID.trimmed();
    t.videoID = videoID;
    t.title = title;
    t.artist = channel;
    return t;
}

// An ad over song 'a' in the popover, the tab already on video 'b'.
PanelInputs adOverSong()
{
    PanelInputs in;
    in.layout = PlayerLayout::popover;
    in.selectedSource = PlaybackSource::youtube;
    in.coordinatorSource = PlaybackSource::youtube;
    in.sources[PlaybackSource::youtube].adPlaying = true;
    in.sources[PlaybackSource::youtube].page = SourceFactsPolicy::pageOf(YouTubeModeStatus::ok);
    in.sources[PlaybackSource::youtube].adLength = 30;
    in.display.state = QStringLiteral("playing");
    // The held song and the tab point at different videos, which is what marks another song as
    // coming. When both name the same video, the held one is resuming.
    in.display.url = watchOf('a');
    in.display.track = QStringLiteral("Held Song");
    in.display.artist = QStringLiteral("Held Band");
    in.display.ytTabURL = watchOf('b');
    return in;
}

TEST(PopoverLayoutPolicy, VolumeInsetAndPillWidthFollowTheCoverSide)
{
    // The rows fit an inset of half the side less 77, at least 10, and a pill of half the side
    // less 25, at least 0. Side 176 gives 88 - 77 = 11 and 88 - 25 = 63. Side 40 would give a pill
    // of -5 and stops at 0. Side 129 gives 39.5, so nothing is rounded to whole points.
    const struct {
        double side;
        double volumeTop;
        double pill;
    } cases[] = {
        {214, 30, 82}, {176, 11, 63}, {174, 10, 62}, {130, 10, 40}, {129, 10, 39.5}, {40, 10, 0}, {0, 10, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(Popover::volumeTopInset(c.side), c.volumeTop) << c.side;
        EXPECT_DOUBLE_EQ(Popover::applePillMaxWidth(c.side), c.pill) << c.side;
    }
}

TEST(PopoverLayoutPolicy, AnAdShowsOnlyInThePopoverWithYouTubeSelected)
{
    // The first row meets all the conditions and each later row changes one of them. A muted or
    // autoplay-blocked page still presents its ad, while a page with no video does not, even with
    // adPlaying set.
    const struct {
        PlayerLayout layout;
        PlaybackSource source;
        bool adPlaying;
        YouTubeModeStatus status;
        bool shows;
    } cases[] = {
        {PlayerLayout::popover, PlaybackSource::youtube, true, YouTubeModeStatus::ok, true},
        {PlayerLayout::popover, PlaybackSource::youtube, true, YouTubeModeStatus::mutedByPolicy, true},
        {PlayerLayout::popover, PlaybackSource::youtube, true, YouTubeModeStatus::autoplayBlocked, true},
        {PlayerLayout::popover, PlaybackSource::youtube, true, YouTubeModeStatus::noVideo, false},
        {PlayerLayout::popover, PlaybackSource::youtube, false, YouTubeModeStatus::ok, false},
        {PlayerLayout::compact, PlaybackSource::youtube, true, YouTubeModeStatus::ok, false},
        {PlayerLayout::artwork, PlaybackSource::youtube, true, YouTubeModeStatus::ok, false},
        {PlayerLayout::popover, PlaybackSource::music, true, YouTubeModeStatus::ok, false},
        {PlayerLayout::popover, PlaybackSource::spotify, true, YouTubeModeStatus::ok, false},
        {PlayerLayout::popover, PlaybackSource::subsonic, true, YouTubeModeStatus::ok, false},
        {PlayerLayout::popover, PlaybackSource::localFiles, true, YouTubeModeStatus::ok, false},
    };
    for (const auto& c : cases) {
        PanelInputs in = adOverSong();
        in.layout = c.layout;
        // The coordinator's source and the YouTube inputs stay as they were, so a hidden ad in
        // these rows is due to the selection alone.
        in.selectedSource = c.source;
        in.sources[PlaybackSource::youtube].adPlaying = c.adPlaying;
        in.sources[PlaybackSource::youtube].page = SourceFactsPolicy::pageOf(c.status);
        EXPECT_EQ(Popover::popoverAd(in).has_value(), c.shows)
            << toString(c.layout).toStdString() << " " << toString(c.source).toStdString() << " " << c.adPlaying
            << " " << toString(c.status).toStdString();
    }
}

TEST(PopoverLayoutPolicy, TheAdNamesTheComingSongFromTheFirstMatchingPlaylistItem)
{
    // Two items carry video 'b': the earlier one has whitespace around its identifier and must
    // still win over the clean later one. Titles repeat the channel as a prefix, which the ad's
    // title drops: "Some Band - Night Song" becomes "Night Song" over "Some Band".
    Playlist list;
    list.items = {
        playlistItem(videoOf('x'), QStringLiteral("Other Band - Elsewhere"), QStringLiteral("Other Band")),
        playlistItem(QStringLiteral(" ") + videoOf('b') + QStringLiteral("\n"), QStringLiteral("Some Band - Night Song"),
             QStringLiteral("Some Band")),
        playlistItem(videoOf('b'), QStringLiteral("Late Band - Second Match"), QStringLiteral("Late Band")),
        playlistItem(videoOf('c'), QStringLiteral("Pending Band - Day Song"), QStringLiteral("Pending Band")),
    };
    // Without a match the ad falls back to "Ad playing" and an empty subtitle. The resuming case
    // expects the held texts although the list has no video 'a', so they come from the display and
    // not from the playlist.
    const struct {
        const char* what;
        std::function<void(PanelInputs&)> change;
        const char* title;
        const char* subtitle;
    } cases[] = {
        {"the tab's video, matched trimmed, first match", [](PanelInputs&) {}, "Night Song", "Some Band"},
        {"no playlist: no coming song", [](PanelInputs& in) { in.activePlaylist.reset(); }, "Ad playing", ""},
        {"a video the list lacks", [](PanelInputs& in) { in.display.ytTabURL = watchOf('z'); }, "Ad playing", ""},
        {"the song resumes: the held texts",
         [](PanelInputs& in) { in.display.ytTabURL = watchOf('a'); }, "Held Song", "Held Band"},
        {"a change in progress heads for its own video",
         [](PanelInputs& in) {
             // The tab is still on 'b' here, so the pending identifier has to take precedence over
             // the tab's address to give "Day Song".
             in.sources[PlaybackSource::youtube].trackChangeLoading = true;
             in.sources[PlaybackSource::youtube].pendingTrackID = videoOf('c');
         },
         "Day Song", "Pending Band"},
        {"a change the coordinator does not run on YouTube is not one",
         [](PanelInputs& in) {
             // The same loading flag and pending video are set, but the coordinator is on another
             // source, so they are ignored and the tab's 'b' names the song again. YouTube is
             // still selected, so the ad itself stays up.
             in.coordinatorSource = PlaybackSource::music;
             in.sources[PlaybackSource::youtube].trackChangeLoading = true;
             in.sources[PlaybackSource::youtube].pendingTrackID = videoOf('c');
         },
         "Night Song", "Some Band"},
    };
    for (const auto& c : cases) {
        PanelInputs in = adOverSong();
        // Set before the case's change runs, since one case removes the playlist again.
        in.activePlaylist = list;
        c.change(in);
        const std::optional<AdCountdownPolicy::Presentation> ad = Popover::popoverAd(in);
        ASSERT_TRUE(ad) << c.what;
        EXPECT_EQ(ad->title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(ad->subtitle, QString::fromUtf8(c.subtitle)) << c.what;
    }

    // Trimming applies to the list's side alone. The leading space makes the asked identifier
    // twelve characters long, so it matches neither 'b' item, not even the one stored with a
    // leading space of its own.
    PanelInputs in = adOverSong();
    in.activePlaylist = list;
    EXPECT_EQ(Popover::queuedYouTubeSong(in, QStringLiteral(" ") + videoOf('b')), std::nullopt)
        << "the asked identifier is not trimmed";
}

} // namespace
