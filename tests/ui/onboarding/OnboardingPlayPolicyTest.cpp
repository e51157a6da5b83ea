/*
 * Pins the rules behind the onboarding play page, from consent and player facts down to the text,
 * capsule and controls shown. The functions under test are called with plain values, so there is
 * no fixture, and several tests walk a table of inputs and expected results. Consent is worked out
 * from grants, denials and probes; musicPage and spotifyPage combine it with the attempt and
 * playing state into an AppSourcePage; playCapsule and playSubtitle can then draw on that page.
 * The rules are ordered, so some rows set conflicting inputs to fix which one wins.
 */
#include "ui/onboarding/OnboardingPlayPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace OnboardingPlayPolicy;

const QString musicBase = QStringLiteral("macOS asks once to let Larkspin control Music.");

// Consent is looked at first: while it is notAsked, neither a settled attempt nor a playing song
// changes the page. Once allowed, a playing song or a pending attempt gives Continue, no attempt
// gives allowAndPlay, and a settled attempt without a song keeps Continue but changes the
// subtitle.
TEST(OnboardingPlayPolicy, MusicPageFollowsConsentAttemptAndPlaying)
{
    const QString allowed = QStringLiteral("Apple Music allowed");
    const struct {
        Consent consent;
        Attempt attempt;
        bool playing;
        // Filled by position in the rows below: subtitle, optional status, warning flag, capsule.
        AppSourcePage page;
    } cases[] = {
        {Consent::notAsked, Attempt::settled, false, {musicBase, std::nullopt, false, Capsule::allowAndPlay}},
        {Consent::notAsked, Attempt::none, true, {musicBase, std::nullopt, false, Capsule::allowAndPlay}},
        {Consent::allowed, Attempt::none, true, {musicBase, allowed, false, Capsule::next}},
        {Consent::allowed, Attempt::none, false, {musicBase, allowed, false, Capsule::allowAndPlay}},
        {Consent::allowed, Attempt::pending, false, {musicBase, allowed, false, Capsule::next}},
        {Consent::allowed, Attempt::settled, false,
         {QStringLiteral("Pick a song in Music. It shows up here."), allowed, false, Capsule::next}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(musicPage(c.consent, c.attempt, c.playing), c.page) << int(c.consent) << int(c.attempt) << c.playing;
    }
    // A refusal reads the same whatever the attempt or playing state.
    for (Attempt a : {Attempt::none, Attempt::pending, Attempt::settled}) {
        for (bool playing : {false, true}) {
            // The expected page sits in parentheses because the macro would otherwise split its
            // braced list at the commas.
            EXPECT_EQ(musicPage(Consent::refused, a, playing),
                      (AppSourcePage{musicBase, QStringLiteral("Control was refused"), true,
                                     Capsule::openAutomationSettings}));
        }
    }
}

// Without settings panes the refused pages keep their warning but offer
// Continue; every other page is left as it was.
TEST(OnboardingPlayPolicy, WithoutSettingsPanesNoPageOffersTheAutomationSettings)
{
    const AppSourcePage refused = musicPage(Consent::refused, Attempt::none, false);
    EXPECT_EQ(withoutSettingsPanes(refused),
              (AppSourcePage{musicBase, QStringLiteral("Control was refused"), true, Capsule::next}));
    // Inputs by position are installed, running, consent, attempt, playing and, last, whether the
    // system asks before control.
    const AppSourcePage spotifyRefused = spotifyPage({true, true, Consent::refused, Attempt::none, false, false});
    EXPECT_EQ(withoutSettingsPanes(spotifyRefused).capsule, Capsule::next);
    EXPECT_EQ(withoutSettingsPanes(spotifyRefused).status, QStringLiteral("Control was refused"));
    for (const AppSourcePage& page : {musicPage(Consent::notAsked, Attempt::none, false),
                                      spotifyPage({false, false, Consent::notAsked, Attempt::none, false, false}),
                                      spotifyPage({true, false, Consent::allowed, Attempt::settled, false, false})}) {
        EXPECT_EQ(withoutSettingsPanes(page), page);
    }
}

TEST(OnboardingPlayPolicy, MusicConsentFromGrantAndLastStatus)
{
    using K = MusicAutomationStatus::Kind;
    // The grant is read before the status, so a denied status beside it does not turn the answer
    // into refused.
    EXPECT_EQ(musicConsent(true, MusicAutomationStatus{K::denied, 0}), Consent::allowed);
    EXPECT_EQ(musicConsent(false, MusicAutomationStatus{K::denied, 0}), Consent::refused);
    EXPECT_EQ(musicConsent(false, MusicAutomationStatus{K::needsPrompt, 0}), Consent::notAsked);
    // Of the kinds tried here only denied means refused. An unavailable status says nothing about
    // what the user chose, so the question still counts as open, as it does with no status at all.
    EXPECT_EQ(musicConsent(false, MusicAutomationStatus{K::unavailable, -600}), Consent::notAsked);
    EXPECT_EQ(musicConsent(false, std::nullopt), Consent::notAsked);
}

TEST(OnboardingPlayPolicy, SpotifyPageFirstMatchingRowWins)
{
    const QString opens = QStringLiteral("Spotify opens, then macOS asks once.");
    const QString asks = QStringLiteral("macOS will ask once.");
    const QString allowed = QStringLiteral("Spotify allowed");
    // A settled attempt without consent changes the subtitle only while the app is closed: it then
    // asks to open Spotify first, whereas a running app keeps the plain prompt line. With consent,
    // a settled attempt and no song, the capsule stays openSpotifyAndPlay, unlike Music, which
    // offers Continue there.
    const struct {
        // Rows leave out the sixth input and still expect the prompt wording, so its default must
        // mean that the system asks first.
        SpotifyInputs in;
        AppSourcePage page;
    } cases[] = {
        // Not installed beats a refusal and a running app.
        {{false, true, Consent::refused, Attempt::none, false},
         {opens, QStringLiteral("Spotify app not installed"), true, Capsule::getSpotify}},
        {{true, true, Consent::refused, Attempt::none, true},
         {asks, QStringLiteral("Control was refused"), true, Capsule::openAutomationSettings}},
        {{true, false, Consent::notAsked, Attempt::settled, false},
         {QStringLiteral("Open Spotify, then press this again."), std::nullopt, false, Capsule::openSpotifyAndPlay}},
        {{true, true, Consent::notAsked, Attempt::settled, false}, {asks, std::nullopt, false, Capsule::openSpotifyAndPlay}},
        {{true, false, Consent::notAsked, Attempt::none, false}, {opens, std::nullopt, false, Capsule::openSpotifyAndPlay}},
        {{true, true, Consent::allowed, Attempt::settled, true}, {asks, allowed, false, Capsule::next}},
        {{true, true, Consent::allowed, Attempt::none, false}, {asks, allowed, false, Capsule::openSpotifyAndPlay}},
        {{true, true, Consent::allowed, Attempt::pending, false}, {asks, allowed, false, Capsule::next}},
        {{true, true, Consent::allowed, Attempt::settled, false},
         {QStringLiteral("Pick a song in Spotify. It shows up here."), allowed, false, Capsule::openSpotifyAndPlay}},
    };
    int row = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(spotifyPage(c.in), c.page) << "row " << row;
        ++row;
    }

    // Where nothing asks before control (Linux), no row may promise a prompt.
    SpotifyInputs quiet{true, false, Consent::notAsked, Attempt::none, false, false};
    EXPECT_EQ(spotifyPage(quiet).subtitle, QStringLiteral("Spotify opens, then starts playing."));
    quiet.running = true;
    EXPECT_EQ(spotifyPage(quiet).subtitle, QStringLiteral("Spotify is open."));
    quiet.installed = false;
    // The running flag is still true here, yet the subtitle goes back to the opening line, because
    // a missing app is decided before a running one.
    EXPECT_EQ(spotifyPage(quiet).subtitle, QStringLiteral("Spotify opens, then starts playing."));
}

TEST(OnboardingPlayPolicy, SpotifyConsentFromDenialProbeAndTrack)
{
    const struct {
        // By position: denied, pressed, read failed, running, and the source of the follower's
        // track. A denial wins even over a Spotify track. Otherwise that track alone is enough for
        // allowed, and without one it takes a press, a read that worked and a running app
        // together.
        SpotifyConsentInputs in;
        Consent want;
    } cases[] = {
        {{true, true, false, true, PlaybackSource::spotify}, Consent::refused},
        {{false, true, false, true, std::nullopt}, Consent::allowed},
        {{false, true, true, true, std::nullopt}, Consent::notAsked},   // the read failed
        {{false, true, false, false, std::nullopt}, Consent::notAsked}, // not running
        {{false, false, false, true, std::nullopt}, Consent::notAsked}, // never pressed
        // A Spotify track of the follower counts, whatever the pick.
        {{false, false, false, false, PlaybackSource::spotify}, Consent::allowed},
        {{false, false, false, false, PlaybackSource::music}, Consent::notAsked},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spotifyConsent(c.in), c.want);
    }
}

TEST(OnboardingPlayPolicy, YouTubeCapsuleAndThePlayPageCapsulePerPick)
{
    // A false first fact gives moveAndReopen even though the other three are true. With it true,
    // the third or the fourth alone is enough for Continue, the second alone gives openYouTube,
    // and with none of them the capsule leads to the Safari settings.
    const struct {
        YouTubeFacts facts;
        Capsule want;
    } youtube[] = {
        {{false, true, true, true}, Capsule::moveAndReopen},
        {{true, false, false, true}, Capsule::next},
        {{true, false, true, false}, Capsule::next},
        {{true, true, false, false}, Capsule::openYouTube},
        {{true, false, false, false}, Capsule::openSafariSettings},
    };
    for (const auto& c : youtube) {
        EXPECT_EQ(youtubeCapsule(c.facts), c.want);
    }

    // Same facts as the last row above, which give openSafariSettings. A Continue from playCapsule
    // with these facts therefore shows that the YouTube rule was passed over or overruled.
    const YouTubeFacts bare{true, false, false, false};
    const AppSourcePage spotify{QString(), std::nullopt, false, Capsule::getSpotify};
    EXPECT_EQ(playCapsule(std::nullopt, false, bare, std::nullopt), Capsule::next);
    EXPECT_EQ(playCapsule(PlaybackSource::youtube, true, bare, std::nullopt), Capsule::next);
    EXPECT_EQ(playCapsule(PlaybackSource::youtube, false, bare, std::nullopt), Capsule::openSafariSettings);
    // The page's own capsule is used for the Spotify pick, while the subsonic pick below ignores
    // the same page and gets Continue.
    EXPECT_EQ(playCapsule(PlaybackSource::spotify, false, bare, spotify), Capsule::getSpotify);
    EXPECT_EQ(playCapsule(PlaybackSource::subsonic, false, bare, spotify), Capsule::next);
    EXPECT_EQ(playCapsule(PlaybackSource::localFiles, false, bare, std::nullopt), Capsule::next);

    EXPECT_TRUE(offersLater(true, Capsule::getSpotify));
    EXPECT_FALSE(offersLater(true, Capsule::next));
    EXPECT_FALSE(offersLater(false, Capsule::getSpotify));
    // This is the one accepted combination; each line below changes a single argument and has to
    // lose the offer.
    EXPECT_TRUE(offersUseChromeInstead(true, PlaybackSource::youtube, true, false));
    EXPECT_FALSE(offersUseChromeInstead(true, PlaybackSource::music, true, false));
    EXPECT_FALSE(offersUseChromeInstead(false, PlaybackSource::youtube, true, false));
    EXPECT_FALSE(offersUseChromeInstead(true, PlaybackSource::youtube, false, false));
    EXPECT_FALSE(offersUseChromeInstead(true, PlaybackSource::youtube, true, true));
}

// Without Safari the YouTube road stays on the browser choice whatever the
// browser lookup later says about Chromium.
TEST(OnboardingPlayPolicy, BrowserChoiceHoldsWhereSafariIsMissing)
{
    using Offer = ChromeUIPolicy::ChromeOffer;
    // With Safari only Offer::choice shows the choice; without it all three offers do. A Music
    // pick, or none, gets no choice even with Offer::choice and no Safari.
    const struct {
        std::optional<PlaybackSource> pick;
        Offer offer;
        bool safari;
        bool want;
    } cases[] = {
        {PlaybackSource::youtube, Offer::choice, true, true},
        {PlaybackSource::youtube, Offer::offer, true, false},
        {PlaybackSource::youtube, Offer::none, true, false},
        {PlaybackSource::youtube, Offer::choice, false, true},
        {PlaybackSource::youtube, Offer::offer, false, true},
        {PlaybackSource::youtube, Offer::none, false, true},
        {PlaybackSource::music, Offer::choice, false, false},
        {std::nullopt, Offer::choice, false, false},
    };
    for (const auto& c : cases) {
        const bool shows = showsBrowserChoice(c.pick, c.offer, c.safari);
        EXPECT_EQ(shows, c.want) << int(c.offer) << c.safari;
        if (c.pick == PlaybackSource::youtube) {
            EXPECT_EQ(playControls(c.pick, shows),
                      c.want ? PlayControls::browserChoice : PlayControls::safariChecklist);
        }
    }
}

TEST(OnboardingPlayPolicy, CapsuleTitlesAndStepsAreFixed)
{
    EXPECT_EQ(capsuleTitle(Capsule::next), QStringLiteral("Continue"));
    EXPECT_EQ(capsuleTitle(Capsule::openAutomationSettings), QStringLiteral("Open Automation settings"));
    EXPECT_EQ(capsuleTitle(Capsule::moveAndReopen), QStringLiteral("Move and reopen"));
    const auto& steps = allYouTubeSteps();
    ASSERT_EQ(steps.size(), 3u);
    // The numeric values are pinned along with the order, so reordering or renumbering the steps
    // fails here.
    EXPECT_EQ(int(steps[0]), 0);
    EXPECT_EQ(int(steps[1]), 1);
    EXPECT_EQ(int(steps[2]), 2);
    EXPECT_EQ(offeredSources(), (QStringList{"youtube", "music", "spotify"}));
    EXPECT_FALSE(isOffered(QStringLiteral("local_files")));
    EXPECT_FALSE(isOffered(QStringLiteral("YouTube")));
}

TEST(OnboardingPlayPolicy, ChordLineAndLivesSubtitle)
{
    // A first argument of 1 gives proved, although the other inputs match the off case below. At 0
    // the second argument separates off from the other two, and the third then picks unavailable
    // when true and ready when false.
    EXPECT_EQ(chordLine(1, false, true, true), ChordLine::proved);
    EXPECT_EQ(chordLine(0, false, true, true), ChordLine::off);
    EXPECT_EQ(chordLine(0, true, true, true), ChordLine::unavailable);
    EXPECT_EQ(chordLine(0, true, false, true), ChordLine::ready);
    // No global shortcuts on this desktop: only the tray works.
    EXPECT_EQ(chordLine(0, true, false, false), ChordLine::trayOnly);
    EXPECT_EQ(chordLine(0, true, true, false), ChordLine::trayOnly);
    EXPECT_EQ(chordLine(0, false, false, false), ChordLine::trayOnly);

    const QString plain = QStringLiteral("No window, no taskbar button. Click Larkspin\u2019s icon in the tray.");
    // A missing chord and an empty one read the same, so no sentence ends up with a gap where the
    // keys belong.
    EXPECT_EQ(livesSubtitle(std::nullopt), plain);
    EXPECT_EQ(livesSubtitle(QString()), plain);
    EXPECT_EQ(livesSubtitle(QStringLiteral("Ctrl+Alt+M")),
              QStringLiteral("No window, no taskbar button. Click Larkspin\u2019s icon in the tray, or press Ctrl+Alt+M from any app."));
    EXPECT_EQ(livesChord(ChordLine::unavailable, QStringLiteral("Ctrl+Alt+M")), std::nullopt);
    EXPECT_EQ(livesChord(ChordLine::trayOnly, QStringLiteral("Ctrl+Alt+M")), std::nullopt);
    EXPECT_EQ(livesChord(ChordLine::proved, QStringLiteral("Ctrl+Alt+M")), QStringLiteral("Ctrl+Alt+M"));
}

TEST(OnboardingPlayPolicy, PlayPageCopyControlsAndStage)
{
    // Settled with nothing playing, so this subtitle is the pick-a-song line rather than
    // musicBase, and the comparison below shows that it is taken from the page.
    const AppSourcePage music = musicPage(Consent::allowed, Attempt::settled, false);
    EXPECT_EQ(playSubtitle(PlaybackSource::youtube, true, std::nullopt, false, true),
              QStringLiteral("Where do you play YouTube?"));
    EXPECT_EQ(playSubtitle(PlaybackSource::youtube, false, std::nullopt, false, true),
              QStringLiteral("Larkspin plays YouTube through a Safari extension. Three steps."));
    // Without Safari no browser is asked for: the Chromium extension is named.
    EXPECT_EQ(playSubtitle(PlaybackSource::youtube, true, std::nullopt, false, false),
              QStringLiteral("Larkspin plays YouTube through its Chromium extension, Larkspin Companion. Two steps."));
    EXPECT_EQ(playSubtitle(PlaybackSource::music, false, music, false, true), music.subtitle);
    const QString later = QStringLiteral("Finish this one under Settings, Sources, whenever you are ready.");
    EXPECT_EQ(playSubtitle(PlaybackSource::subsonic, false, std::nullopt, false, true), later);
    EXPECT_EQ(playSubtitle(std::nullopt, false, std::nullopt, false, true), later);
    // With the fourth argument true there is no subtitle at all, even though the page passed in
    // has one.
    EXPECT_EQ(playSubtitle(PlaybackSource::music, false, music, true, true), std::nullopt);

    EXPECT_EQ(playControls(PlaybackSource::youtube, true), PlayControls::browserChoice);
    EXPECT_EQ(playControls(PlaybackSource::youtube, false), PlayControls::safariChecklist);
    EXPECT_EQ(playControls(PlaybackSource::spotify, false), PlayControls::statusLabel);
    EXPECT_EQ(playControls(PlaybackSource::localFiles, false), PlayControls::nothing);

    // The base case that waits. The next three lines each change one argument, first the last
    // flag, then the capsule, then the pick, and each change ends the waiting.
    EXPECT_TRUE(stageWaiting(true, PlaybackSource::music, Capsule::next, false));
    EXPECT_FALSE(stageWaiting(true, PlaybackSource::music, Capsule::next, true));
    EXPECT_FALSE(stageWaiting(true, PlaybackSource::music, Capsule::allowAndPlay, false));
    EXPECT_FALSE(stageWaiting(true, PlaybackSource::youtube, Capsule::next, false));
    EXPECT_FALSE(stageWaiting(false, PlaybackSource::spotify, Capsule::next, false));

    EXPECT_EQ(sourceGlyph(std::nullopt), QStringLiteral("play.rectangle.fill"));
    EXPECT_EQ(sourceGlyph(PlaybackSource::localFiles), QStringLiteral("folder.fill"));
    EXPECT_EQ(sourceGlyph(PlaybackSource::spotify), QStringLiteral("waveform.circle"));
}

} // namespace
} // namespace larkspin
