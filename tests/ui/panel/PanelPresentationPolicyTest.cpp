/*
 * Checks what the panel decides from its inputs: which track is active, what the title, cover and
 * status line show, and when loading marks, buttons and the Apple link appear. Most tests fill a
 * PanelInputs by hand, call functions of the policy namespace and compare the returned values,
 * with no coordinator or model involved. Tables hold the rules with many combinations, and the
 * streamed text names the row that failed. Outside the tables a test often alters one input at a
 * time on the same object, so an expectation there depends on the lines above it.
 */
#include "ui/panel/PanelPresentationPolicy.h"
#include "ui/panel/SourceFactsPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
namespace P = larkspin::PanelPresentationPolicy;

namespace {

// Fields that are not passed stay empty, so a test decides exactly which of id, video ID and
// source address can match.
Track item(const QString& id, const QString& videoID = {}, const QString& sourceURL = {})
{
    Track t;
    t.id = id;
    t.videoID = videoID;
    t.sourceURL = sourceURL;
    t.title = id;
    return t;
}

Playlist playlist(QList<Track> items)
{
    Playlist p;
    p.id = QStringLiteral("pl");
    p.items = std::move(items);
    return p;
}

// Selected and coordinator source are set together because the loading flags count only while the
// two agree. The page goes through SourceFactsPolicy::pageOf, so these tests rest on that mapping
// too.
PanelInputs youtube(YouTubeModeStatus status = YouTubeModeStatus::ok)
{
    PanelInputs in;
    in.selectedSource = PlaybackSource::youtube;
    in.coordinatorSource = PlaybackSource::youtube;
    in.sources[PlaybackSource::youtube].page = SourceFactsPolicy::pageOf(status);
    return in;
}

TEST(PanelPresentationPolicy, ActiveTrackFollowsTheSelectedSourcesStore)
{
    const QString musicID = QStringLiteral("0123456789abcdef");
    PanelInputs in;
    // The active track is the second item, so a lookup that simply took the first one would fail.
    in.activePlaylist = playlist({item(QStringLiteral("a")), item(QStringLiteral("b"))});
    in.activeTrackId = QStringLiteral("b");

    in.selectedSource = PlaybackSource::spotify;
    EXPECT_FALSE(P::activeTrack(in)) << "Spotify never has one, whatever the store says";
    for (PlaybackSource s : {PlaybackSource::youtube, PlaybackSource::subsonic, PlaybackSource::localFiles}) {
        in.selectedSource = s;
        // Stops the test on an empty result, since the next line dereferences it.
        ASSERT_TRUE(P::activeTrack(in));
        EXPECT_EQ(P::activeTrack(in)->id, QStringLiteral("b"));
    }

    // YouTube matches on the video ID when the id differs; the first match wins.
    in.selectedSource = PlaybackSource::youtube;
    // Both items match "vid", the first by its video ID and the second by its id. Getting "x"
    // shows that list order decides and that a match on the id is not preferred.
    in.activePlaylist
        = playlist({item(QStringLiteral("x"), QStringLiteral("vid")), item(QStringLiteral("vid"))});
    in.activeTrackId = QStringLiteral("vid");
    EXPECT_EQ(P::activeTrack(in)->id, QStringLiteral("x"));
    in.activeTrackId = QStringLiteral(" vid");
    EXPECT_FALSE(P::activeTrack(in)) << "the YouTube id is compared untrimmed";

    // Music: a spaced "music:" id finds every form of the same track.
    in.selectedSource = PlaybackSource::music;
    // Spaces in front, the prefix and a newline at the end all have to be set aside before the
    // remaining 0123456789abcdef can equal the bare id in the second row below.
    in.activeTrackId = QStringLiteral("  music:") + musicID + QStringLiteral("\n");
    // The prefixed form is accepted in the id, the source address or the video ID. The prefix is
    // case-sensitive: "MUSIC:" with the very same digits finds nothing.
    const struct {
        Track candidate;
        bool matches;
    } musicCases[] = {
        {item(QStringLiteral("music:") + musicID), true},
        {item(musicID), true},
        {item(QStringLiteral("other"), {}, QStringLiteral("music:") + musicID), true},
        {item(QStringLiteral("other"), QStringLiteral("music:") + musicID), true},
        {item(QStringLiteral("MUSIC:") + musicID), false},
        {item(QStringLiteral("other")), false},
    };
    for (const auto& c : musicCases) {
        // An item that cannot match stands in front, so a result can come only from the candidate.
        in.activePlaylist = playlist({item(QStringLiteral("first")), c.candidate});
        EXPECT_EQ(P::activeTrack(in).has_value(), c.matches) << c.candidate.id.toStdString();
    }

    // These two ids are what a blank active id looks like once trimmed or stripped of its prefix.
    // If blanks were compared like other ids, the loop would find a track here.
    in.activePlaylist = playlist({item(QString()), item(QStringLiteral("music:"))});
    for (const char* blank : {"   ", "music:", " music: "}) {
        in.activeTrackId = QString::fromLatin1(blank);
        EXPECT_FALSE(P::activeTrack(in)) << blank;
    }
    // Having no playlist at all must give an empty result as well, even with a well-formed id.
    in.activePlaylist.reset();
    in.activeTrackId = musicID;
    EXPECT_FALSE(P::activeTrack(in));
}

TEST(PanelPresentationPolicy, TitleAndSubtitle)
{
    // A known track name wins over metaLoading, as the last row shows. Without one, loading blanks
    // the subtitle although artist and album are known, while the row that is not loading falls
    // back to the app name and keeps the artist. The bullet appears only between two non-empty
    // parts.
    const struct {
        const char* track;
        const char* artist;
        const char* album;
        bool metaLoading;
        const char* title;
        const char* subtitle;
    } cases[] = {
        {"Song", "Band", "Record", false, "Song", "Band \u2022 Record"},
        {"Song", "Band", "", false, "Song", "Band"},
        {"Song", "", "Record", false, "Song", "Record"},
        {"Song", "", "", false, "Song", ""},
        {"", "Band", "Record", true, "Loading\u2026", ""},
        {"", "Band", "", false, "Larkspin", "Band"},
        {"Song", "Band", "", true, "Song", "Band"},
    };
    for (const auto& c : cases) {
        PanelInputs in;
        in.display.track = QString::fromUtf8(c.track);
        in.display.artist = QString::fromUtf8(c.artist);
        in.display.album = QString::fromUtf8(c.album);
        in.display.metaLoading = c.metaLoading;
        // The expected texts hold a bullet or an ellipsis, each several bytes long in UTF-8, so
        // reading them as Latin-1 would give the wrong characters.
        EXPECT_EQ(P::titleText(in), QString::fromUtf8(c.title)) << c.track;
        EXPECT_EQ(P::subtitleText(in), QString::fromUtf8(c.subtitle)) << c.track << "/" << c.artist;
    }
}

TEST(PanelPresentationPolicy, MarqueeRunsOnlyWhilePlayingOnScreen)
{
    PanelInputs in;
    // Only the state is set, so this also relies on a default PanelInputs counting as visible.
    in.display.state = QStringLiteral("playing");
    EXPECT_TRUE(P::marqueeActive(in));
    in.isPanelVisible = false;
    EXPECT_FALSE(P::marqueeActive(in));
    // Visible again first, so that the capital letter alone can turn the next answer to false.
    in.isPanelVisible = true;
    in.display.state = QStringLiteral("Playing");
    EXPECT_FALSE(P::marqueeActive(in));
}

TEST(PanelPresentationPolicy, CoverAddressThumbnailAndFitting)
{
    const QString videoURL = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    // Built from the v parameter of the link above: dQw4w9WgXcQ becomes the folder in the path.
    const QString thumb = QStringLiteral("https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg");
    const QString apple = QStringLiteral("https://is1-ssl.mzstatic.com/image/a.jpg");

    PanelInputs in = youtube();
    in.display.url = videoURL;
    EXPECT_EQ(P::derivedYouTubeThumb(in), thumb);
    // The path comes first and the address second. With neither set in display, the derived
    // thumbnail fills the address. The extra parentheses keep the macro from splitting its
    // argument at the comma inside the braces.
    EXPECT_EQ(P::effectiveArt(in), (P::EffectiveArt{QString(), thumb}));
    EXPECT_TRUE(P::artworkNeedsFitTreatment(in)) << "a YouTube thumbnail is fitted even when square";

    // A cover that display brings itself replaces the derived thumbnail, and its path and address
    // are handed on side by side.
    in.display.artURL = apple;
    in.display.artPath = QStringLiteral("/tmp/a.jpg");
    EXPECT_EQ(P::effectiveArt(in), (P::EffectiveArt{QStringLiteral("/tmp/a.jpg"), apple}));
    EXPECT_FALSE(P::artworkNeedsFitTreatment(in)) << "a square Apple cover of a YouTube song fills";
    in.display.artURL = QStringLiteral("https://example.com/cover.jpg");
    EXPECT_TRUE(P::artworkNeedsFitTreatment(in)) << "any other square YouTube cover is fitted";

    // No reachable tab: no cover at all and no thumbnail.
    for (auto status : {YouTubeModeStatus::extensionDisabled, YouTubeModeStatus::notConnected,
                        YouTubeModeStatus::noTab}) {
        // The copy still has artPath and artURL set, so the empty result shows that even a known
        // cover is dropped, not just that no thumbnail is derived.
        PanelInputs off = in;
        off.sources[PlaybackSource::youtube].page = SourceFactsPolicy::pageOf(status);
        EXPECT_TRUE(P::youtubeHasNoTab(off));
        EXPECT_EQ(P::effectiveArt(off), P::EffectiveArt{});
        EXPECT_EQ(P::derivedYouTubeThumb(off), QString());
    }

    // Another source: no thumbnail; fitted only when not square or a YouTube thumbnail.
    PanelInputs music;
    music.selectedSource = PlaybackSource::music;
    // The same video link as before, so the missing thumbnail is due to the source and not to the
    // address.
    music.display.url = videoURL;
    music.display.artPath = QStringLiteral("/covers/x.png");
    EXPECT_EQ(P::derivedYouTubeThumb(music), QString());
    EXPECT_EQ(P::effectiveArt(music), (P::EffectiveArt{QStringLiteral("/covers/x.png"), QString()}));
    // Square has a tolerance whose limit lies between 1.05 and 1.07, and 0.9 shows that covers
    // taller than wide are fitted too. The last row is exactly square and fitted for its host
    // alone, which is matched in any letter case and with a digit after the i.
    const struct {
        QString url;
        double aspect;
        bool fitted;
    } musicCases[] = {
        {QStringLiteral("https://example.com/c.jpg"), 1.0, false},
        {QStringLiteral("https://example.com/c.jpg"), 1.05, false},
        {QStringLiteral("https://example.com/c.jpg"), 1.07, true},
        {QStringLiteral("https://example.com/c.jpg"), 0.9, true},
        {QStringLiteral("https://I9.YTIMG.COM/vi/x/0.jpg"), 1.0, true},
    };
    for (const auto& c : musicCases) {
        music.display.artURL = c.url;
        music.loadedArtAspect = c.aspect;
        EXPECT_EQ(P::artworkNeedsFitTreatment(music), c.fitted) << c.url.toStdString() << " " << c.aspect;
    }
}

TEST(PanelPresentationPolicy, LoadingFlagsNeedTheSettingAndTheCoordinatorToAgree)
{
    PanelInputs in = youtube();
    in.sources[PlaybackSource::youtube].trackChangeLoading = true;
    EXPECT_TRUE(P::showsHardYouTubeLoading(in));
    EXPECT_TRUE(P::showsYouTubeArtworkSyncing(in));
    // The flag itself stays set; only the coordinator has moved away, and that is enough to hide
    // both marks.
    in.coordinatorSource = PlaybackSource::music;
    EXPECT_FALSE(P::showsHardYouTubeLoading(in));
    EXPECT_FALSE(P::showsYouTubeArtworkSyncing(in));

    in = youtube();
    // The inputs were rebuilt, so trackChangeLoading is off again and the slow flag acts alone: it
    // marks the artwork but does not count as hard loading.
    in.sources[PlaybackSource::youtube].trackChangeSlow = true;
    EXPECT_FALSE(P::showsHardYouTubeLoading(in));
    EXPECT_TRUE(P::showsYouTubeArtworkSyncing(in));

    PanelInputs music;
    music.selectedSource = music.coordinatorSource = PlaybackSource::music;
    music.sources[PlaybackSource::music].syncingAction = true;
    EXPECT_TRUE(P::showsMusicSyncing(music));
    // The other half of the agreement: here the coordinator stays on Music and the selected source
    // moves away.
    music.selectedSource = PlaybackSource::spotify;
    EXPECT_FALSE(P::showsMusicSyncing(music));
}

TEST(PanelPresentationPolicy, StatusLineCases)
{
    using Case = P::StatusCase;
    // Loading is decided before the state, so the first row is syncing although it is playing. A
    // paused YouTube reads "Last played" with no video or a disabled extension, but plain "Paused"
    // with a suspended tab. The spooky flag changes the wording of idle and not its case, and
    // states such as "stopped" or an empty text give no line.
    const struct {
        PlaybackSource source;
        YouTubeModeStatus status;
        const char* state;
        bool musicSyncing;
        bool youtubeLoading;
        bool spooky;
        Case expected;
        const char* text;
    } cases[] = {
        {PlaybackSource::music, YouTubeModeStatus::ok, "playing", true, false, false, Case::syncing, "Loading\u2026"},
        {PlaybackSource::youtube, YouTubeModeStatus::ok, "paused", false, true, false, Case::syncing, "Loading\u2026"},
        {PlaybackSource::music, YouTubeModeStatus::ok, "playing", false, false, false, Case::waveform, ""},
        {PlaybackSource::music, YouTubeModeStatus::ok, "paused", false, false, false, Case::paused, "Paused"},
        {PlaybackSource::youtube, YouTubeModeStatus::ok, "paused", false, false, false, Case::paused, "Paused"},
        {PlaybackSource::youtube, YouTubeModeStatus::noVideo, "paused", false, false, false, Case::paused,
         "Last played"},
        {PlaybackSource::youtube, YouTubeModeStatus::extensionDisabled, "paused", false, false, false, Case::paused,
         "Last played"},
        {PlaybackSource::youtube, YouTubeModeStatus::tabSuspended, "paused", false, false, false, Case::paused,
         "Paused"},
        {PlaybackSource::spotify, YouTubeModeStatus::ok, "idle", false, false, false, Case::idle, "Nothing playing"},
        {PlaybackSource::spotify, YouTubeModeStatus::ok, "idle", false, false, true, Case::idle, "Nothing stirs"},
        {PlaybackSource::spotify, YouTubeModeStatus::ok, "stopped", false, false, false, Case::none, ""},
        {PlaybackSource::spotify, YouTubeModeStatus::ok, "", false, false, false, Case::none, ""},
    };
    for (const auto& c : cases) {
        PanelInputs in;
        // Both are set from the row, since a loading flag would be ignored if they differed.
        in.selectedSource = in.coordinatorSource = c.source;
        in.sources[PlaybackSource::youtube].page = SourceFactsPolicy::pageOf(c.status);
        in.display.state = QString::fromUtf8(c.state);
        in.sources[PlaybackSource::music].syncingAction = c.musicSyncing;
        in.sources[PlaybackSource::youtube].trackChangeLoading = c.youtubeLoading;
        in.spooky = c.spooky;
        EXPECT_EQ(P::statusCase(in), c.expected) << c.state << " " << toString(c.source).toStdString();
        EXPECT_EQ(P::statusLineText(in), QString::fromUtf8(c.text)) << c.state;
    }
}

TEST(PanelPresentationPolicy, StatusStackLinesAndButton)
{
    // The secondary line of this display shows in the artwork layout alone, while that of the
    // problem below shows in all three. The two differ in their button and in the last flag.
    StatusDisplay idle{QStringLiteral("Nothing playing on YouTube"), QStringLiteral("Play resumes your last song"),
                       std::nullopt, true};
    StatusDisplay problem{QStringLiteral("YouTube isn't connected"), QStringLiteral("Keep a YouTube tab open"),
                          StatusDisplay::OpenAction::openYouTube, false};
    EXPECT_FALSE(P::showsSecondary(idle, P::StatusLayout::compact));
    EXPECT_TRUE(P::showsSecondary(idle, P::StatusLayout::artwork));
    EXPECT_FALSE(P::showsSecondary(idle, P::StatusLayout::popover));
    for (auto layout : {P::StatusLayout::compact, P::StatusLayout::artwork, P::StatusLayout::popover}) {
        EXPECT_TRUE(P::showsSecondary(problem, layout));
    }
    // Artwork is the layout that showed the line for both displays, so the false below can come
    // only from the missing text.
    problem.secondary.reset();
    EXPECT_FALSE(P::showsSecondary(problem, P::StatusLayout::artwork));

    EXPECT_EQ(P::actionTitle(StatusDisplay::OpenAction::openSpotify), QStringLiteral("Open Spotify"));
    EXPECT_EQ(P::actionTitle(StatusDisplay::OpenAction::openYouTube), QStringLiteral("Open YouTube"));
    EXPECT_EQ(P::actionTitle(StatusDisplay::OpenAction::showYouTubeTab), QStringLiteral("Show the YouTube tab"));
    // The help is the button's title followed by a fixed sentence.
    EXPECT_EQ(P::actionHelp(StatusDisplay::OpenAction::showYouTubeTab),
              QStringLiteral("Show the YouTube tab. Larkspin only ever opens things when you ask"));
}

TEST(PanelPresentationPolicy, AppleMusicLinkAndPill)
{
    PanelInputs in = youtube();
    in.display.appleURL = QStringLiteral("  \n");
    EXPECT_FALSE(P::showAppleLink(in));
    in.display.appleURL = QStringLiteral("not a link");
    EXPECT_TRUE(P::showAppleLink(in)) << "shown on non-blank text; a click then does nothing";
    // The text is still non-blank, so the source alone hides the link.
    in.selectedSource = PlaybackSource::music;
    EXPECT_FALSE(P::showAppleLink(in));

    EXPECT_TRUE(P::appleLinkURL(QStringLiteral("https://music.apple.com/us/album/x?i=1")));
    EXPECT_TRUE(P::appleLinkURL(QStringLiteral("http://music.apple.com/x")));
    // Wrong in different ways: no scheme, empty, a scheme other than http or https, a space in
    // front, or no host. The space is not trimmed away.
    for (const char* bad : {"not a link", "", "file:///etc/passwd", "javascript:alert(1)", " https://music.apple.com/x",
                            "https://", "music.apple.com/x"}) {
        EXPECT_FALSE(P::appleLinkURL(QString::fromLatin1(bad))) << bad;
    }

    EXPECT_FALSE(P::applePillShows(39.9));
    EXPECT_TRUE(P::applePillShows(40));
    // NaN compares false with every number, so turning the check round to "not below 40" would let
    // it through.
    EXPECT_FALSE(P::applePillShows(std::numeric_limits<double>::quiet_NaN()));
}

} // namespace
