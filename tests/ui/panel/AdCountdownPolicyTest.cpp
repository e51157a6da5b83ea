/*
 * Checks the rules that turn the state of an ad into the cover's texts, clock, skip line and
 * announcement. The functions are called directly with hand-built inputs, without a view or a
 * model. presentation() gathers the results that the later tests check piece by piece through
 * comingVideoID(), clock() and skipOffer(). announcement() compares a new presentation with the
 * skip status that the caller remembers from before.
 */
#include "ui/panel/AdCountdownPolicy.h"

#include <gtest/gtest.h>

#include <limits>

using namespace larkspin;
namespace AdP = AdCountdownPolicy;

namespace {

// A plain ad in front of a song that will resume, since the held and the tab's video are the same.
// Tests start from a new copy and change only the fields they are about.
AdP::Input adInput()
{
    AdP::Input in;
    in.isAdPlaying = true;
    in.tabIsOnVideo = true;
    in.adPosition = 3.2;
    in.adLength = 15.4;
    in.heldVideoID = QStringLiteral("aaaaaaaaaaa");
    in.heldTitle = QStringLiteral("Night Song");
    in.heldSubtitle = QStringLiteral("Some Band");
    in.tabVideoID = QStringLiteral("aaaaaaaaaaa");
    return in;
}

} // namespace

TEST(AdCountdownPolicy, TheCoverSaysHowLongTheAdLastsAndWhichSongFollows)
{
    AdP::Input in = adInput();
    in.skip = YouTubeAdSkip::countdown;
    in.skipIn = 5;
    std::optional<AdP::Presentation> p = AdP::presentation(in);
    // Fatal, because the lines below dereference the presentation.
    ASSERT_TRUE(p);
    EXPECT_EQ(p->accessibilityLabel,
              QStringLiteral("Ad playing, 12 seconds left. Your song resumes after it. Skip on YouTube in 5."));
    EXPECT_EQ(p->ringLabel, QStringLiteral("Ad"));
    EXPECT_EQ(p->timeLeft, QStringLiteral("0:12"));
    // Progress uses the rounded seconds of the clock, 3 of 15 or 0.2, and not 3.2 / 15.4, so the
    // ring and the time label agree.
    EXPECT_DOUBLE_EQ(*p->progress, 3.0 / 15.0);
    EXPECT_TRUE(p->resumes);
    EXPECT_EQ(p->title, QStringLiteral("Night Song"));
    EXPECT_EQ(p->skipStatus, AdP::SkipStatus::counting);
    EXPECT_FALSE(p->offersOpenYouTube);
    EXPECT_FALSE(p->showsHeart);
    EXPECT_TRUE(p->seekBarRests && p->speedDisabled && p->lyricsDisabled);

    // Without an ad on a video tab there is no cover.
    for (auto change : {+[](AdP::Input& i) { i.isAdPlaying = false; }, +[](AdP::Input& i) { i.tabIsOnVideo = false; }}) {
        // A new input for each change, so that just one of the two conditions fails at a time.
        AdP::Input off = adInput();
        change(off);
        EXPECT_FALSE(AdP::presentation(off));
    }

    // Another song coming: its title when known, else "Ad playing".
    in = adInput();
    in.songChangePending = true;
    // Differs from the held video, so the song starts after the ad and does not resume. The padded
    // title below must come out trimmed.
    in.pendingVideoID = QStringLiteral("bbbbbbbbbbb");
    in.nextTitle = QStringLiteral(" Next One ");
    in.isPaused = true;
    p = AdP::presentation(in);
    EXPECT_FALSE(p->resumes);
    EXPECT_EQ(p->title, QStringLiteral("Next One"));
    EXPECT_EQ(p->coverLine, QStringLiteral("Your song starts after it"));
    EXPECT_EQ(p->ringLabel, QStringLiteral("Ad paused"));
    in.nextTitle.reset();
    // A subtitle without its title is dropped: the title falls back to the general text and the
    // subtitle stays empty.
    in.nextSubtitle = QStringLiteral("ignored alone");
    p = AdP::presentation(in);
    EXPECT_EQ(p->title, QStringLiteral("Ad playing"));
    EXPECT_EQ(p->subtitle, QString());

    // Without a usable length: no clock and no time in the sentence.
    for (double length : {0.25, 0.0, -1.0, std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()}) {
        AdP::Input bare = adInput();
        // This title counts as no known song. The sentence therefore says "starts" and not
        // "resumes", although the held and the tab's video are still equal.
        bare.heldTitle = QStringLiteral("YouTube");
        // 0.25 is positive and finite but still too short to count as a length; the other values
        // are zero, negative or not finite.
        bare.adLength = length;
        p = AdP::presentation(bare);
        EXPECT_FALSE(p->timeLeft);
        EXPECT_FALSE(p->progress);
        EXPECT_EQ(p->accessibilityLabel, QStringLiteral("Ad playing. Your song starts after it.")) << length;
    }

    // The two ways of reaching the ad differ only in the button's help.
    AdP::Input tab = adInput();
    AdP::Input safari = adInput();
    safari.openYouTube = AdP::OpenYouTube::frontsSafari;
    AdP::Presentation a = *AdP::presentation(tab);
    AdP::Presentation b = *AdP::presentation(safari);
    EXPECT_NE(a.openYouTubeHelp, b.openYouTubeHelp);
    // With the help text made equal, comparing the whole structs catches a difference in any other
    // compared field.
    b.openYouTubeHelp = a.openYouTubeHelp;
    EXPECT_EQ(a, b);
}

TEST(AdCountdownPolicy, TheComingVideoFollowsThePendingChangeOrTheTab)
{
    struct Case {
        bool pending;
        std::optional<QString> pendingID;
        std::optional<QString> tab;
        QString heldTitle;
        std::optional<QString> held;
        std::optional<QString> expected;
    };
    const QString a = QStringLiteral("aaaaaaaaaaa");
    const QString b = QStringLiteral("bbbbbbbbbbb");
    // Without a pending change the tab's video wins and a pending ID is ignored. With one, the
    // pending ID wins, and a blank ID counts as missing. The tab is the next choice, but in the
    // last row it still shows the held song, so the coming video is unknown. That exception needs
    // a real held title and a held ID; the two rows before it lack one of them and take the tab's
    // video.
    const Case cases[] = {
        {false, b, a, QStringLiteral("Song"), a, a},
        {true, b, a, QStringLiteral("Song"), a, b},
        {true, QStringLiteral("  "), b, QStringLiteral("Song"), a, b},
        {true, std::nullopt, std::nullopt, QStringLiteral("Song"), a, std::nullopt},
        {true, std::nullopt, a, QStringLiteral(" YOUTUBE "), a, a},
        {true, std::nullopt, a, QStringLiteral("Song"), std::nullopt, a},
        {true, std::nullopt, a, QStringLiteral("Song"), a, std::nullopt},
    };
    for (const Case& c : cases) {
        AdP::Input in = adInput();
        in.songChangePending = c.pending;
        in.pendingVideoID = c.pendingID;
        in.tabVideoID = c.tab;
        in.heldTitle = c.heldTitle;
        in.heldVideoID = c.held;
        EXPECT_EQ(AdP::comingVideoID(in), c.expected);
    }
}

TEST(AdCountdownPolicy, ClockTextsAndTheSkipLine)
{
    // Clock holds the seconds left, then the total. 14.5 rounds up to 15, and 0.3 is raised to 1
    // so that a short ad never has a total of zero.
    EXPECT_EQ(AdP::clock(0, 14.5), (AdP::Clock{15, 15}));
    EXPECT_EQ(AdP::clock(0, 0.3), (AdP::Clock{1, 1}));
    // 4.96 rounds to 5 and leaves 10. Positions below zero or not a number count as 0, and one
    // past the end leaves 0, not a negative time.
    EXPECT_EQ(AdP::clock(4.96, 15), (AdP::Clock{10, 15}));
    EXPECT_EQ(AdP::clock(-2, 15), (AdP::Clock{15, 15}));
    EXPECT_EQ(AdP::clock(std::numeric_limits<double>::quiet_NaN(), 15), (AdP::Clock{15, 15}));
    EXPECT_EQ(AdP::clock(99, 15), (AdP::Clock{0, 15}));

    // Units that are zero are left out, so 3600 is "1 hour" alone; zero itself and negative values
    // still give "0 seconds".
    const std::pair<int, const char*> spoken[] = {{0, "0 seconds"}, {1, "1 second"}, {61, "1 minute 1 second"},
                                                  {120, "2 minutes"}, {3600, "1 hour"},
                                                  {3725, "1 hour 2 minutes 5 seconds"}, {-4, "0 seconds"}};
    for (const auto& [seconds, text] : spoken) {
        EXPECT_EQ(AdP::spoken(seconds), QString::fromLatin1(text));
    }
    EXPECT_EQ(AdP::timeLabel(59), QStringLiteral("0:59"));
    EXPECT_EQ(AdP::timeLabel(600), QStringLiteral("10:00"));
    // 3661 is one hour, one minute and one second: once there are hours, the minutes are padded to
    // two digits.
    EXPECT_EQ(AdP::timeLabel(3661), QStringLiteral("1:01:01"));

    struct SkipCase {
        YouTubeAdSkip skip;
        std::optional<int> in;
        AdP::SkipStatus status;
        std::optional<QString> line;
    };
    // A countdown shows from 1 up to 600 seconds; 0, 601 and a missing number hide it. The state
    // decides first: with none, a leftover 5 shows nothing, and an available skip needs no number.
    const SkipCase skips[] = {
        {YouTubeAdSkip::none, 5, AdP::SkipStatus::hidden, std::nullopt},
        {YouTubeAdSkip::available, std::nullopt, AdP::SkipStatus::available, QStringLiteral("Skip available on YouTube")},
        {YouTubeAdSkip::countdown, 600, AdP::SkipStatus::counting, QStringLiteral("Skip on YouTube in 600")},
        {YouTubeAdSkip::countdown, 0, AdP::SkipStatus::hidden, std::nullopt},
        {YouTubeAdSkip::countdown, 601, AdP::SkipStatus::hidden, std::nullopt},
        {YouTubeAdSkip::countdown, std::nullopt, AdP::SkipStatus::hidden, std::nullopt},
    };
    for (const SkipCase& c : skips) {
        AdP::Input in = adInput();
        in.skip = c.skip;
        in.skipIn = c.in;
        EXPECT_EQ(AdP::skipOffer(in), (AdP::SkipOffer{c.status, c.line}));
        // The button belongs to the available status alone; while the countdown runs there is a
        // line but no button.
        EXPECT_EQ(AdP::presentation(in)->offersOpenYouTube, c.status == AdP::SkipStatus::available);
    }
}

TEST(AdCountdownPolicy, TheSkipLineIsAnnouncedWhenItsStatusTurnsShowing)
{
    AdP::Input in = adInput();
    in.skip = YouTubeAdSkip::available;
    const AdP::Presentation available = *AdP::presentation(in);
    // The first argument is the status before, with nullopt for a cover that was not there. The
    // former line is not passed, so a countdown going from 5 to 4 is no change here.
    EXPECT_EQ(AdP::announcement(std::nullopt, available), QStringLiteral("Skip available on YouTube"))
        << "already offered when the cover appears";
    EXPECT_EQ(AdP::announcement(AdP::SkipStatus::counting, available), QStringLiteral("Skip available on YouTube"));
    EXPECT_FALSE(AdP::announcement(AdP::SkipStatus::available, available)) << "no change, no announcement";
    in.skip = YouTubeAdSkip::none;
    EXPECT_FALSE(AdP::announcement(AdP::SkipStatus::available, *AdP::presentation(in))) << "turning hidden says nothing";
}
