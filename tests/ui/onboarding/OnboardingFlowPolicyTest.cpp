/*
 * Checks the card's page rules as plain functions: inputs go in as values and the answer is
 * compared, with no card, clock or settings involved. The rules cover moving between the three
 * pages, the texts, the room for the controls, and what is written to and read from the entry that
 * remembers an unfinished setup. Writing and reading that entry belong together: a source that the
 * writing rule refuses to store must also not be resumed when it is found there.
 */
#include "ui/onboarding/OnboardingFlowPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace OnboardingFlowPolicy;
using OnboardingPlayPolicy::Capsule;

// Forward from the last page and back from the first return the same page, so a caller needs no
// check of its own at the ends.
TEST(OnboardingFlowPolicy, PageMachineStopsAtBothEnds)
{
    EXPECT_EQ(goForward(Page::sources), Page::play);
    EXPECT_EQ(goForward(Page::play), Page::lives);
    EXPECT_EQ(goForward(Page::lives), Page::lives);
    EXPECT_EQ(goBack(Page::lives), Page::play);
    EXPECT_EQ(goBack(Page::play), Page::sources);
    EXPECT_EQ(goBack(Page::sources), Page::sources);
    EXPECT_EQ(stepPosition(Page::lives), (OnboardingSetupPolicy::StepPosition{3, 3}));
}

// The capsule decides the primary title on the play page alone: with getSpotify the other two
// still say Continue and Done. The announcement takes its step number from the page and its words
// from the title it is given.
TEST(OnboardingFlowPolicy, TitlesPrimaryTitlesAndAnnouncements)
{
    EXPECT_EQ(title(Page::sources, true), QStringLiteral("What do you listen with?"));
    EXPECT_EQ(title(Page::play, false), QStringLiteral("Play a song"));
    EXPECT_EQ(title(Page::play, true), QString::fromUtf8("That\u2019s it"));
    EXPECT_EQ(primaryTitle(Page::sources, Capsule::getSpotify), QStringLiteral("Continue"));
    EXPECT_EQ(primaryTitle(Page::play, Capsule::getSpotify), QStringLiteral("Get Spotify"));
    EXPECT_EQ(primaryTitle(Page::lives, Capsule::getSpotify), QStringLiteral("Done"));
    EXPECT_EQ(announcement(Page::sources, title(Page::sources, false)),
              QStringLiteral("Step 1 of 3, What do you listen with?"));
    EXPECT_EQ(announcement(Page::play, title(Page::play, true)), QString::fromUtf8("Step 2 of 3, That\u2019s it"));
}

// The height is what remains of a fixed amount, 436 on the sources page and 456 on the other two,
// after the copy, 78, 34 for each link and 12. With copy 80 and two links the play page gets 456 -
// 80 - 78 - 68 - 12 = 218. With copy 300 the sum would be -2, so the floor of 90 applies.
TEST(OnboardingFlowPolicy, ControlsHeightLeavesRoomForTheButtonsButNeverBelow90)
{
    const struct {
        Page page;
        double copy;
        int links;
        double want;
    } cases[] = {
        {Page::sources, 80, 0, 436 - 80 - 78 - 12},
        {Page::play, 80, 0, 456 - 80 - 78 - 12},
        {Page::play, 80, 2, 456 - 80 - 78 - 68 - 12},
        {Page::play, 300, 2, 90},
        {Page::lives, 0, 1, 456 - 78 - 34 - 12},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(controlsMaxHeight(c.page, c.copy, c.links), c.want);
    }
}

// A ResumeWrite has three meanings: the default one leaves the entry untouched, true with a text
// stores it, and true with nullopt removes it.
TEST(OnboardingFlowPolicy, ResumeEntryIsWrittenOnlyBeforeSetupCompletes)
{
    using S = PlaybackSource;
    // With setup completed the entry is not touched at all, not even removed.
    EXPECT_EQ(rememberWhereSetupIs(true, Page::play, S::music), ResumeWrite{});
    EXPECT_EQ(rememberWhereSetupIs(false, Page::play, S::music), (ResumeWrite{true, QStringLiteral("music")}));
    EXPECT_EQ(rememberWhereSetupIs(false, Page::lives, S::youtube), (ResumeWrite{true, QStringLiteral("youtube")}));
    // Leaving for the sources page, no pick or a source without a guided page removes it.
    EXPECT_EQ(rememberWhereSetupIs(false, Page::sources, S::music), (ResumeWrite{true, std::nullopt}));
    EXPECT_EQ(rememberWhereSetupIs(false, Page::play, std::nullopt), (ResumeWrite{true, std::nullopt}));
    EXPECT_EQ(rememberWhereSetupIs(false, Page::play, S::localFiles), (ResumeWrite{true, std::nullopt}));
}

// The inputs are, in order: setup completed, stored entry, the host's picks, starting source,
// Spotify missing, and current page. The pick and the page are decided separately: a missing
// Spotify changes the pick but still jumps to the play page, and picks the host already has are
// kept, duplicates too, while the entry still causes the jump. A starting source without a guided
// page becomes YouTube.
TEST(OnboardingFlowPolicy, OpeningFillsThePicksAndJumpsOnlyForAnOfferedResumeValue)
{
    using S = PlaybackSource;
    const struct {
        const char* name;
        ResumeInputs in;
        ResumeOutcome want;
    } cases[] = {
        {"first run", {false, std::nullopt, {}, S::youtube, false, Page::sources}, {{S::youtube}, Page::sources}},
        {"start local files", {false, std::nullopt, {}, S::localFiles, false, Page::sources}, {{S::youtube}, Page::sources}},
        {"start subsonic", {false, std::nullopt, {}, S::subsonic, false, Page::sources}, {{S::youtube}, Page::sources}},
        {"resume music", {false, QStringLiteral("music"), {}, S::youtube, false, Page::sources}, {{S::music}, Page::play}},
        {"spotify missing", {false, QStringLiteral("spotify"), {}, S::music, true, Page::sources}, {{S::music}, Page::play}},
        {"spotify missing start spotify", {false, QStringLiteral("spotify"), {}, S::spotify, true, Page::sources},
         {{S::youtube}, Page::play}},
        {"spotify there", {false, QStringLiteral("spotify"), {}, S::youtube, false, Page::sources}, {{S::spotify}, Page::play}},
        {"unknown value", {false, QStringLiteral("navidrome"), {}, S::music, false, Page::sources}, {{S::music}, Page::sources}},
        {"local files not resumed", {false, QStringLiteral("local_files"), {}, S::music, false, Page::sources},
         {{S::music}, Page::sources}},
        {"letter case", {false, QStringLiteral("Music"), {}, S::youtube, false, Page::sources}, {{S::youtube}, Page::sources}},
        {"empty text", {false, QString(), {}, S::youtube, false, Page::sources}, {{S::youtube}, Page::sources}},
        {"host picks kept", {false, QStringLiteral("music"), {S::spotify, S::spotify}, S::youtube, false, Page::sources},
         {{S::spotify, S::spotify}, Page::play}},
        {"replay ignores entry", {true, QStringLiteral("music"), {}, S::spotify, false, Page::sources},
         {{S::spotify}, Page::sources}},
    };
    // Compares picks and page together, so a right jump with a wrong pick also fails.
    for (const auto& c : cases) {
        EXPECT_EQ(openWhereSetupWas(c.in), c.want) << c.name;
    }
}

// The position is held within 1 and the total: 0 of 3 lights the first dot and 5 of 3 the last. A
// total of zero or less gives no dots.
TEST(OnboardingSetupPolicy, ProgressDots)
{
    using OnboardingSetupPolicy::progressDots;
    EXPECT_EQ(progressDots({0, 3}), (QList<bool>{true, false, false}));
    EXPECT_EQ(progressDots({2, 3}), (QList<bool>{false, true, false}));
    EXPECT_EQ(progressDots({5, 3}), (QList<bool>{false, false, true}));
    EXPECT_EQ(progressDots({2, 0}), QList<bool>{});
    EXPECT_EQ(progressDots({-4, -1}), QList<bool>{});
}

// The arguments are running, then installed. A running Spotify counts as detected even when no
// installation was found.
TEST(OnboardingSetupPolicy, SpotifyCaptionRunningBeatsInstalledBeatsAbsent)
{
    using OnboardingSetupPolicy::spotifyCaption;
    EXPECT_EQ(spotifyCaption(true, false), QStringLiteral("Detected. Spotify is running"));
    EXPECT_EQ(spotifyCaption(true, true), QStringLiteral("Detected. Spotify is running"));
    EXPECT_EQ(spotifyCaption(false, true), QStringLiteral("Installed. Open it and it connects"));
    EXPECT_EQ(spotifyCaption(false, false), QStringLiteral("The desktop app, controlled directly"));
}

} // namespace
} // namespace larkspin
