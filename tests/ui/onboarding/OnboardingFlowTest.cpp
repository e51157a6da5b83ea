/*
 * Drives the card as its buttons would and checks what the user and the host would notice: page,
 * texts, announcements, picks and the stored resume entry. The usual path is appeared, then
 * primary from sources to play, then later to the lives page, where primary finishes. Timed
 * behaviour is checked one millisecond before and at its deadline on the test clock. Several tests
 * set picks before appeared, because the card fills in a pick only when the host has none.
 */
#include "tests/ui/onboarding/OnboardingFlowFixture.h"

namespace larkspin::test {
namespace {

using Page = OnboardingFlow::Page;

// Local files have no guided page, so the card starts with YouTube picked instead.
TEST_F(OnboardingFlowFixture, AFirstRunStartsOnTheSourcesPageAndResumesWhereItWasLeft)
{
    OnboardingFlow& card = makeFlow(PlaybackSource::localFiles);
    card.appeared();
    EXPECT_EQ(card.page(), Page::sources);
    EXPECT_EQ(picks, QList<PlaybackSource>{PlaybackSource::youtube});
    EXPECT_EQ(card.title(), QStringLiteral("What do you listen with?"));
    EXPECT_EQ(announcer.said, QStringList{}); // the opening page is not a change

    card.pickSource(QStringLiteral("music"));
    card.primary();
    EXPECT_EQ(card.page(), Page::play);
    EXPECT_EQ(resumeEntry(), QStringLiteral("music"));
    EXPECT_EQ(announcer.said.last(), QStringLiteral("Step 2 of 3, Play a song"));
    card.back();
    EXPECT_EQ(card.page(), Page::sources);
    // Returning to the sources page removes the entry, so a card closed there would open there
    // again.
    EXPECT_EQ(resumeEntry(), QStringLiteral("<none>"));
    // Going forward writes the entry again, and closing the card on the play page leaves it for
    // the next launch.
    card.primary();
    card.disappeared();

    // A later launch opens on the play page for the remembered source.
    picks.clear();
    flow.reset();
    // The starting source is YouTube here, so a Music pick can only come from the stored entry.
    OnboardingFlow& again = makeFlow();
    again.appeared();
    EXPECT_EQ(again.page(), Page::play);
    EXPECT_EQ(picks, QList<PlaybackSource>{PlaybackSource::music});
}

// An entry must match a guided source's stored name exactly: another letter case, a leading space
// or a trailing line break is enough to ignore it.
TEST_F(OnboardingFlowFixture, ResumeEntriesOfEveryWrongKindFallBackToTheStartingSource)
{
    const QString key = QString::fromLatin1(OnboardingPlayback::resumeKey);
    for (const char* stored : {"", "local_files", "subsonic", "Music", " music", "navidrome", "spotify\n"}) {
        defaults->setString(key, QString::fromUtf8(stored));
        // The picks of the previous round would otherwise be kept and pass for the fallback.
        picks.clear();
        OnboardingFlow& card = makeFlow(PlaybackSource::music);
        card.appeared();
        EXPECT_EQ(card.page(), Page::sources) << stored;
        EXPECT_EQ(picks, QList<PlaybackSource>{PlaybackSource::music}) << stored;
        card.disappeared();
    }
    // A number under the key is no source name either, and the card opens on the sources page.
    for (double number : {1.0, 0.0}) {
        defaults->setDouble(key, number);
        picks.clear();
        OnboardingFlow& card = makeFlow(PlaybackSource::youtube);
        card.appeared();
        EXPECT_EQ(card.page(), Page::sources);
        card.disappeared();
    }
    // Spotify missing: the pick falls back, the jump still happens.
    defaults->setString(key, QStringLiteral("spotify"));
    spotify.installed = false;
    picks.clear();
    // Spotify is both the entry and the starting source, so neither can be used and the pick ends
    // at YouTube.
    OnboardingFlow& card = makeFlow(PlaybackSource::spotify);
    card.appeared();
    EXPECT_EQ(card.page(), Page::play);
    EXPECT_EQ(picks, QList<PlaybackSource>{PlaybackSource::youtube});
}

// The entry lives as long as the unfinished setup: it is still there on the last page and goes
// with Done.
TEST_F(OnboardingFlowFixture, FinishingRemovesTheEntryOnAFirstRunOnlyAndOpensThePlayer)
{
    OnboardingFlow& card = makeFlow();
    card.appeared();
    card.primary(); // sources → play (YouTube, Safari steps)
    card.later();
    ASSERT_EQ(card.page(), Page::lives);
    EXPECT_EQ(card.primaryTitle(), QStringLiteral("Done"));
    EXPECT_EQ(resumeEntry(), QStringLiteral("youtube"));
    card.primary();
    EXPECT_EQ(finished, QList<OnboardingReadyAction>{OnboardingReadyAction::openThePlayer});
    EXPECT_EQ(resumeEntry(), QStringLiteral("<none>"));

    // A replay leaves the entry alone.
    settings->markSetupCompleted();
    defaults->setString(QString::fromLatin1(OnboardingPlayback::resumeKey), QStringLiteral("music"));
    flow.reset();
    OnboardingFlow& replay = makeFlow();
    replay.appeared();
    // The entry says Music, which on an unfinished setup would jump to the play page; a replay
    // starts from the beginning.
    EXPECT_EQ(replay.page(), Page::sources);
    replay.primary();
    replay.later();
    replay.primary();
    // The second entry shows that the replay did finish, so the untouched resume entry is not
    // merely the result of a card that stopped early.
    EXPECT_EQ(finished.size(), 2);
    EXPECT_EQ(resumeEntry(), QStringLiteral("music"));
}

// On this road the primary button opens Safari's settings and stays on the page, which is why the
// card has to offer later as the way forward.
TEST_F(OnboardingFlowFixture, SafariRoadsStopAtTheirTextsAndLaterMovesOn)
{
    // No Chromium browser: the Safari checklist, whose actions answer
    // through Safari's stand-in.
    OnboardingFlow& card = makeFlow();
    card.appeared();
    card.primary();
    refreshModel();
    EXPECT_EQ(card.playControls(), QStringLiteral("safariChecklist"));
    EXPECT_EQ(card.primaryTitle(), QStringLiteral("Open Safari Settings"));
    EXPECT_TRUE(card.offersLater());
    card.primary();
    EXPECT_EQ(safariSettingsOpened, 1);
    EXPECT_EQ(card.page(), Page::play);
    card.later();
    EXPECT_EQ(card.page(), Page::lives);
}

// The YouTube tile names Safari only where the play page will show Safari's
// steps: never on a system without Safari, whatever the default browser is.
TEST_F(OnboardingFlowFixture, TheYouTubeTilePromisesTheRoadThePlayPageTakes)
{
    struct Case {
        bool safari;
        QStringList chromium;
        QString systemDefault;
        const char* caption;
    } const cases[] = {
        {true, {}, {}, "Plays in Safari"},
        {true, {QStringLiteral("org.chromium.Chromium")}, QStringLiteral("org.chromium.Chromium"), "Plays in your browser"},
        {false, {QStringLiteral("org.chromium.Chromium")}, {}, "Plays in your browser"},
        {false, {QStringLiteral("org.chromium.Chromium")}, QStringLiteral("org.mozilla.firefox"), "Plays in your browser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Set before makeFlow, which hands the card its Safari roads once; the browser facts may
        // change later and reach the card through refreshModel.
        safariOnSystem = c.safari;
        bridge.installed.installedChromium = c.chromium;
        bridge.installed.systemDefault = c.systemDefault;
        OnboardingFlow& card = makeFlow();
        refreshModel();
        // The YouTube tile is the first in the list.
        EXPECT_EQ(card.tiles().first().toMap().value(QStringLiteral("caption")).toString(),
                  QString::fromLatin1(c.caption));
    }
}

// Without the Music app the card's Music tile is dimmed like Spotify's
// without its app, and a click on it picks nothing.
TEST_F(OnboardingFlowFixture, WithoutTheMusicAppItsTileIsDimmedAndCannotBePicked)
{
    musicInstalled = false;
    // A new model has to exist before the card is made, because the card works with the model it
    // was given.
    makeModel();
    OnboardingFlow& card = makeFlow();
    card.appeared();
    QVariantMap tile;
    for (const QVariant& t : card.tiles()) {
        if (t.toMap().value(QStringLiteral("source")).toString() == toString(PlaybackSource::music)) {
            tile = t.toMap();
        }
    }
    EXPECT_TRUE(tile.value(QStringLiteral("disabled")).toBool());
    EXPECT_EQ(tile.value(QStringLiteral("caption")).toString(), QStringLiteral("Music app not installed"));
    EXPECT_EQ(tile.value(QStringLiteral("accessibilityValue")).toString(),
              QStringLiteral("Unavailable, the Music app is not installed"));
    // Replaces the pick the card filled in when it appeared, so a click that wrongly picked
    // something would show.
    picks = {PlaybackSource::spotify};
    card.pickSource(QStringLiteral("music"));
    EXPECT_EQ(picks, QList<PlaybackSource>{PlaybackSource::spotify});
    // A click on a tile that can be picked replaces the pick rather than adding to it.
    card.pickSource(QStringLiteral("youtube"));
    EXPECT_EQ(picks, QList<PlaybackSource>{PlaybackSource::youtube});
}

// Follows one play attempt from none through pending to settled, then lets a song arrive after it
// has settled: the late song still turns the title and brings the card forward.
TEST_F(OnboardingFlowFixture, MusicPlaysOnceAllowedAndSettlesAfterFiveSeconds)
{
    music.automation = {MusicAutomationStatus::Kind::granted, 0};
    refreshModel();
    picks = {PlaybackSource::music};
    OnboardingFlow& card = makeFlow();
    card.appeared();
    card.primary();
    ASSERT_EQ(card.primaryTitle(), QStringLiteral("Allow and play"));
    // The first primary left the sources page; this one starts the attempt.
    card.primary();
    EXPECT_EQ(card.playAttempt().attempt(), OnboardingPlayPolicy::Attempt::pending);
    EXPECT_EQ(card.primaryTitle(), QStringLiteral("Continue"));
    EXPECT_TRUE(card.stage()->waiting());
    // The source is switched when the attempt starts, not at Done, so that the player can already
    // follow Music.
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::music);
    // The attempt waits exactly 5000 ms: at 4999 it is still pending, and one more millisecond
    // settles it.
    advance(4999ms);
    EXPECT_EQ(card.playAttempt().attempt(), OnboardingPlayPolicy::Attempt::pending);
    advance(1ms);
    EXPECT_EQ(card.playAttempt().attempt(), OnboardingPlayPolicy::Attempt::settled);
    EXPECT_EQ(card.subtitle(), QStringLiteral("Pick a song in Music. It shows up here."));

    // A song starts: the title turns, the card comes forward once.
    publish(QStringLiteral("Song"), QStringLiteral("playing"));
    EXPECT_EQ(card.title(), QString::fromUtf8("That\u2019s it"));
    EXPECT_TRUE(card.subtitle().isEmpty());
    EXPECT_EQ(cardsBrought, 1);
    // The word appears twice because the fixture puts the category in front of a message that
    // already begins with it.
    EXPECT_TRUE(logLines.contains(QStringLiteral("setup: setup: a song started; the card comes forward")));
    EXPECT_EQ(announcer.said.last(), QString::fromUtf8("Step 2 of 3, That\u2019s it"));
    // The same song reported again must not pull the card in front of the user's other windows a
    // second time.
    publish(QStringLiteral("Song"), QStringLiteral("playing"));
    EXPECT_EQ(cardsBrought, 1);

    // Picking another source resets the attempt.
    card.back();
    card.pickSource(QStringLiteral("youtube"));
    EXPECT_EQ(card.playAttempt().attempt(), OnboardingPlayPolicy::Attempt::none);
}

// With Spotify already running there are two reads, one at once and one at 2000 ms, and then no
// more, even though the consent is still unknown.
TEST_F(OnboardingFlowFixture, SpotifyIsProbedAtOnceAndTwoSecondsLaterWhenRunning)
{
    spotify.running = true;
    picks = {PlaybackSource::spotify};
    OnboardingFlow& card = makeFlow();
    card.appeared();
    card.primary();
    ASSERT_EQ(card.primaryTitle(), QStringLiteral("Open Spotify and play"));
    // A read that succeeded would settle the consent and the second probe would never come.
    spotify.readFailed = true; // keeps the consent unknown
    card.primary();
    settle();
    EXPECT_EQ(spotify.fullReads, 1);
    advance(2000ms);
    EXPECT_EQ(spotify.fullReads, 2);
    advance(30000ms);
    EXPECT_EQ(spotify.fullReads, 2);
}

// While Spotify is not yet running the reads come at 2.5, 5.5, 9.5 and 14.5 seconds after the
// press, with growing gaps, and then stop.
TEST_F(OnboardingFlowFixture, AStartingSpotifyIsProbedOnItsScheduleUntilTheConsentIsKnown)
{
    picks = {PlaybackSource::spotify};
    OnboardingFlow& card = makeFlow();
    card.appeared();
    card.primary();
    card.primary();
    // Times count from the press and reads are running totals. Each round advances only the
    // difference, for example 5499 - 2500 = 2999 ms, and the pairs around 2500 and 5500 catch a
    // probe that comes early.
    const struct {
        Clock::Duration at;
        int reads;
    } schedule[] = {{2499ms, 0}, {2500ms, 1}, {5499ms, 1}, {5500ms, 2}, {9500ms, 3}, {14500ms, 4}, {40000ms, 4}};
    Clock::Duration now{0};
    for (const auto& s : schedule) {
        advance(s.at - now);
        now = s.at;
        EXPECT_EQ(spotify.fullReads, s.reads) << s.at.count();
    }

    // Once Spotify runs and reads, the consent is known: the probe stops.
    spotify.fullReads = 0;
    card.primary(); // "Open Spotify and play" again after the settled attempt
    // Set after the press, so the attempt still follows the schedule for a starting Spotify and
    // its first read comes at 2500 ms, not at once.
    spotify.running = true;
    advance(2500ms);
    EXPECT_EQ(spotify.fullReads, 1);
    EXPECT_EQ(card.playAttempt().spotifyConsent(), OnboardingPlayPolicy::Consent::allowed);
    // The next probe would be due at 5500 ms; with the consent known it is dropped.
    advance(20000ms);
    EXPECT_EQ(spotify.fullReads, 1);
}

// A probe belongs to the attempt that started it. Leaving for another source must cancel the reads
// still to come, and destroying the card must also make a late answer harmless.
TEST_F(OnboardingFlowFixture, AProbeStopsWhenTheUserMovesAwayOrTheCardCloses)
{
    picks = {PlaybackSource::spotify};
    OnboardingFlow& card = makeFlow();
    card.appeared();
    card.primary();
    card.primary();
    advance(2500ms);
    ASSERT_EQ(spotify.fullReads, 1);
    card.back();
    card.pickSource(QStringLiteral("music"));
    card.primary();
    // Long enough to cover the whole schedule, whose last read would come at 14.5 seconds.
    advance(20000ms);
    EXPECT_EQ(spotify.fullReads, 1);

    // Closed mid-probe, with a read in flight: the answer finds no card.
    card.back();
    card.pickSource(QStringLiteral("spotify"));
    card.primary();
    // Holds the answer back so that the card can be destroyed between the question and the answer.
    spotify.holdReads = true;
    card.primary();
    advance(2500ms);
    ASSERT_EQ(spotify.heldReads.size(), 1u);
    flow.reset();
    spotify.releaseReads();
    advance(20000ms);
    // One read from the first attempt and the held one from the second: the late answer starts no
    // further probe.
    EXPECT_EQ(spotify.fullReads, 2);
}

// A press proves the shortcut only where the card asks for it, so one made on the play page is not
// counted.
TEST_F(OnboardingFlowFixture, TheShortcutCountsOnlyOnTheLivesPageAndTheStageFollowsThePlayer)
{
    OnboardingFlow& card = makeFlow();
    card.appeared();
    EXPECT_EQ(card.chordLine(), OnboardingPlayPolicy::ChordLine::ready);
    card.primary();
    emit notifications.hotKeyPressed(QStringLiteral("togglePanel"));
    EXPECT_EQ(card.chordPresses(), 0);
    card.later();
    ASSERT_EQ(card.page(), Page::lives);
    // The action name must match exactly: empty, other letter case, another action, a trailing
    // space and extra bytes in front are all ignored.
    for (const char* other : {"", "togglepanel", "playPause", "togglePanel ", "\xe2\x80\x8btogglePanel"}) {
        emit notifications.hotKeyPressed(QString::fromUtf8(other));
    }
    EXPECT_EQ(card.chordPresses(), 0);
    EXPECT_FALSE(card.stage()->hidden());

    // Changed before the press because the card asks whether the player shows after the press, on
    // the next turn of the event loop, once the player has had time to open or close.
    playerShowing = false;
    emit notifications.hotKeyPressed(QStringLiteral("togglePanel"));
    EXPECT_EQ(card.chordLine(), OnboardingPlayPolicy::ChordLine::proved);
    EXPECT_FALSE(card.stage()->hidden()); // read on the next turn
    settle();
    EXPECT_TRUE(card.stage()->hidden());
    playerShowing = true;
    emit notifications.hotKeyPressed(QStringLiteral("togglePanel"));
    settle();
    EXPECT_FALSE(card.stage()->hidden());

    // Going back and returning keeps the count; proved wins over switched off.
    card.back();
    card.later();
    // Switches the shortcut off. Without an earlier press the line would now be off; the press
    // already counted keeps it proved.
    hotKeys->apply({}, {QStringLiteral("togglePanel")});
    EXPECT_EQ(card.chordLine(), OnboardingPlayPolicy::ChordLine::proved);
}

// Takes the line through its states on one open card: ready, off, unavailable and trayOnly. Texts
// must follow each change without the page being left.
TEST_F(OnboardingFlowFixture, TheLivesLineFollowsTheHotKeyManager)
{
    OnboardingFlow& card = makeFlow();
    card.appeared();
    card.primary();
    card.later();
    ASSERT_EQ(card.page(), Page::lives);
    EXPECT_TRUE(card.subtitle().contains(card.chordText())) << card.subtitle().toStdString();
    EXPECT_EQ(card.shortcutCaption(), QStringLiteral("More shortcuts in Settings"));

    // The second argument lists the actions switched off. The subtitle then drops the keys and
    // names the tray click alone.
    hotKeys->apply({}, {QStringLiteral("togglePanel")});
    EXPECT_EQ(card.chordLine(), OnboardingPlayPolicy::ChordLine::off);
    EXPECT_EQ(card.subtitle(), QStringLiteral("No window, no taskbar button. Click Larkspin\u2019s icon in the tray."));

    // Held elsewhere: the keys are dimmed and other keys suggested.
    registrar.refuse.insert({46, 0x1800}, 10);
    hotKeys->apply({}, {});
    EXPECT_EQ(card.chordLine(), OnboardingPlayPolicy::ChordLine::unavailable);
    EXPECT_EQ(card.shortcutCaption(), QStringLiteral("Choose other keys in Settings, Keyboard shortcuts."));
    EXPECT_EQ(card.chordRefusal(), QStringLiteral("In use by another app"));
    // Where the desktop binds the keys itself, it was the desktop.
    registrar.desktopBinds = true;
    EXPECT_EQ(card.chordRefusal(), QStringLiteral("Refused by the desktop"));
    registrar.desktopBinds = false;

    // A desktop without global hot keys: no keys would help, so the page
    // teaches the tray click and suggests none.
    registrar.supported = false;
    hotKeys->apply({}, {});
    EXPECT_EQ(card.chordLine(), OnboardingPlayPolicy::ChordLine::trayOnly);
    EXPECT_EQ(card.chordLineName(), QStringLiteral("trayOnly"));
    EXPECT_EQ(card.subtitle(), QStringLiteral("No window, no taskbar button. Click Larkspin\u2019s icon in the tray."));
    EXPECT_EQ(card.shortcutCaption(), QStringLiteral("This desktop offers no global shortcuts."));
}

// The offer to check again appears after 10 seconds without progress. Each step done withdraws it
// and starts the wait anew, and once YouTube is ready it stays away.
TEST_F(OnboardingFlowFixture, TheChromiumStepperOffersRecheckAfterTenQuietSecondsAndAnnouncesTransitions)
{
    bridge.installed.installedChromium = {QStringLiteral("org.chromium.Chromium")};
    refreshModel();
    OnboardingFlow& card = makeFlow();
    card.appeared();
    card.primary();
    // Chromium installed but not the default: the Safari steps with the
    // offer to use it instead, which turns into the browser choice.
    EXPECT_EQ(card.playControls(), QStringLiteral("safariChecklist"));
    ASSERT_TRUE(card.offersUseChromeInstead());
    EXPECT_EQ(card.useChromeLabel(), QStringLiteral("Use Chromium instead"));
    card.useChromeInstead();
    // Settling does not move the clock, so the ten seconds below count from the moment Chromium
    // was chosen.
    settle();
    EXPECT_FALSE(card.offersUseChromeInstead());
    ASSERT_EQ(card.playControls(), QStringLiteral("browserChoice"));
    ASSERT_EQ(card.youtubeSteps()->browser(), QStringLiteral("chrome"));
    EXPECT_EQ(card.primaryTitle(), QStringLiteral("Continue"));
    EXPECT_EQ(card.youtubeSteps()->chromeHeader(), QStringLiteral("0 of 2 done"));
    // Drops the page announcements so that the list below can be compared as a whole.
    announcer.said.clear();
    advance(9999ms);
    EXPECT_FALSE(card.youtubeSteps()->recheckOffered());
    advance(1ms);
    EXPECT_TRUE(card.youtubeSteps()->recheckOffered());

    bridge.current.hasChromeConnection = true;
    refreshModel();
    EXPECT_EQ(card.youtubeSteps()->chromeHeader(), QStringLiteral("1 of 2 done"));
    EXPECT_FALSE(card.youtubeSteps()->recheckOffered());
    EXPECT_EQ(announcer.said, QStringList{"Larkspin Companion connected"});
    // A full ten seconds again, counted from the connection and not from the choice of browser.
    advance(10000ms);
    EXPECT_TRUE(card.youtubeSteps()->recheckOffered());

    bridge.current.chromeTabReporting = true;
    refreshModel();
    EXPECT_EQ(card.youtubeSteps()->chromeHeader(), QStringLiteral("YouTube is ready"));
    EXPECT_EQ(announcer.said.last(), QStringLiteral("YouTube is ready"));
    // Twice the waiting time, to show that the finished stepper no longer runs it.
    advance(20000ms);
    EXPECT_FALSE(card.youtubeSteps()->recheckOffered());

    // Choosing Safari shows its steps; with VoiceOver off nothing is said.
    card.youtubeSteps()->chooseBrowser(QStringLiteral("safari"));
    EXPECT_EQ(card.youtubeSteps()->browser(), QStringLiteral("safari"));
}

} // namespace
} // namespace larkspin::test
