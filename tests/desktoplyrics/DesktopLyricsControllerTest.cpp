/*
 * Drives a lyrics controller through playback, settings, screen, session and energy changes and
 * checks what the displays end up showing. A test sets plain values such as context, playing,
 * position or the watcher's facts, then hands them over with feed(), change() or the onChange
 * callbacks, while advance() moves the clock that timers and fades run on. Results are read back
 * from the presentation per display, the factory's stage records, the status objects and the log.
 * Log checks depend on order: logs.clear() comes after the setup and before the step whose lines
 * are wanted.
 */
#include "tests/desktoplyrics/DesktopLyricsControllerFixture.h"

#include "desktoplyrics/DesktopLyricsCoverColours.h"
#include "desktoplyrics/DesktopLyricsExitGuard.h"

#include <gtest/gtest.h>

namespace larkspin::test {
namespace {

using DesktopLyricsPolicy::HiddenReason;
using DesktopLyricsPolicy::Presentation;

using DesktopLyricsControllerTest = DesktopLyricsControllerFixture;

// Walks one song through the states a stage passes on its way up: off, lyrics being looked up,
// lyrics there but no position yet, then showing. The steps have to stay in this order, because
// each hidden reason is visible just until the next input arrives.
TEST_F(DesktopLyricsControllerTest, OffRunsNothingAndSwitchingOnShowsTheMainDisplayOnly)
{
    context = song(QStringLiteral("Song"));
    playing = true;
    position = 12;
    make();
    EXPECT_FALSE(controller->servicesRunning());
    EXPECT_FALSE(watcher->running);
    EXPECT_EQ(factory.made, 0);
    EXPECT_FALSE(controller->isConsumer());

    switchOn();
    EXPECT_TRUE(watcher->running && governor->running && wallpaper->running);
    EXPECT_EQ(logs.first(), u"desktop: switched on displays=2"_qs);
    EXPECT_TRUE(controller->isConsumer());
    // A lookup that is still running gives the same reason as a song that has no synced lyrics.
    EXPECT_EQ(presentation(mainDisplay), Presentation::hidden(HiddenReason::noSyncedLyrics)) << "still looking";
    advance(0.35);
    // Registering reset the engine's clock: the stages wait for the player.
    EXPECT_EQ(presentation(mainDisplay), Presentation::hidden(HiddenReason::awaitingPosition));

    // The position moves on by the time that has passed: 12 s at the start plus the 0.35 s just
    // advanced.
    position = 12.35;
    feed();
    EXPECT_EQ(logged(u"desktop: fresh position"_qs), 1);
    EXPECT_EQ(presentation(mainDisplay), Presentation::showing(false, false));
    EXPECT_EQ(presentation(sideDisplay), Presentation::hidden(HiddenReason::displayNotChosen));
    EXPECT_TRUE(factory.records[mainDisplay].front);
    // Asked with contains() because a subscript would insert an empty record for the side display
    // and make it look as if a stage existed.
    EXPECT_FALSE(factory.records.contains(sideDisplay));
    EXPECT_TRUE(logs.contains(u"desktop: shown display=11 window=111 level=above-all"_qs));
    // This is the full movement: flow with a sweep of 30 at 60 fps is what the energy policy
    // decides on mains at rest.
    EXPECT_TRUE(logs.contains(u"desktop: showing display=11 dimmed=false covered=false movement=flow-sweep30 fps=60"_qs));
    EXPECT_TRUE(status.isShowing());
    EXPECT_TRUE(status.lineIsVisible());
    EXPECT_TRUE(desktopActive);
    // While the feature is on, the energy status mirrors the governor's reading; switching off
    // empties it again.
    EXPECT_EQ(energyStatus.conditions(), governor->now);

    // All displays: the second screen gets its stage on the next evaluation.
    change([](DesktopLyricsSettings& s) { s.displays = DesktopLyricsDisplays::all; });
    EXPECT_EQ(presentation(sideDisplay), Presentation::showing(false, false));
    EXPECT_TRUE(factory.records[sideDisplay].front);
    // And back: the second stage is closed, not kept.
    change([](DesktopLyricsSettings& s) { s.displays = DesktopLyricsDisplays::main; });
    EXPECT_TRUE(factory.records[sideDisplay].closed);
    EXPECT_FALSE(controller->hasStage(sideDisplay));
}

TEST_F(DesktopLyricsControllerTest, APauseDimsAfterThreeSecondsAndFadesOutAfterFiveMinutes)
{
    playSongWithLyricsOn();
    playing = false;
    feed();
    advance(2.9);
    EXPECT_EQ(presentation(mainDisplay), Presentation::showing(false, false));
    advance(0.2); // the 3 s timer
    EXPECT_EQ(presentation(mainDisplay), Presentation::showing(true, false));
    EXPECT_TRUE(factory.records[mainDisplay].scene->dimmed);

    advance(297);
    EXPECT_EQ(presentation(mainDisplay), Presentation::hidden(HiddenReason::pausedLong));
    // The stage fades; its hidden line is written when the fade has run.
    EXPECT_EQ(factory.records[mainDisplay].fadeOuts, 1);
    // logged() gets just the start of the line, without the animation count, so it would find the
    // line whatever count it ended with. contains() further down needs the whole line.
    EXPECT_EQ(logged(u"desktop: hidden display=11 reason=pausedLong"_qs), 0);
    advance(0.3);
    EXPECT_TRUE(logs.contains(u"desktop: hidden display=11 reason=pausedLong animations=1"_qs));
    EXPECT_FALSE(factory.records[mainDisplay].front);
    EXPECT_FALSE(factory.records[mainDisplay].closed) << "a hidden stage is kept for reuse";
    EXPECT_TRUE(controller->isConsumer()) << "a long pause keeps following the song";
    // Both pause timers have fired and a hidden stage needs no look at the last line's fade, so
    // nothing is left to wake the controller during a long pause.
    EXPECT_EQ(controller->pendingTimerCount(), 0);

    // Playing again shows the same window.
    playing = true;
    advance(1);
    feed();
    EXPECT_EQ(presentation(mainDisplay), Presentation::showing(false, false));
    // Still one stage made in total: the window hidden by the pause was brought back, not
    // replaced.
    EXPECT_EQ(factory.made, 1);
}

// Guards the moment from which the pause is counted. Other playback inputs may change during a
// pause without moving it; playing again forgets it.
TEST_F(DesktopLyricsControllerTest, PauseTimersFollowThePauseStart)
{
    playSongWithLyricsOn();
    playing = false;
    feed();
    advance(2);
    // The advert flag changing keeps the pause's start…
    advert = true;
    feed();
    advert = false;
    feed();
    // 2 s before the advert and 1.1 s after it make 3.1 s, so the stage is dimmed. Had the advert
    // restarted the count, just 1.1 s would have passed.
    advance(1.1);
    EXPECT_TRUE(presentation(mainDisplay).dimmed());
    // …resuming cancels the timers, and a new pause starts over.
    playing = true;
    feed();
    EXPECT_EQ(controller->pendingTimerCount(), 1) << "only the fade look";
    advance(1);
    playing = false;
    feed();
    // Counted from the second pause: 2.9 s is too early and 3.1 s is enough. Time from the first
    // pause, if it were kept, would have dimmed the stage already.
    advance(2.9);
    EXPECT_FALSE(presentation(mainDisplay).dimmed());
    advance(0.2);
    EXPECT_TRUE(presentation(mainDisplay).dimmed());
}

// Separates what happens at the switch itself from what waits for the fades. Status, consumer,
// watcher and live flag are settled at once; closing the windows and writing the hidden lines come
// later.
TEST_F(DesktopLyricsControllerTest, SwitchingOffFadesLiveStagesAndLogsTheSwitchAtOnce)
{
    playSongWithLyricsOn();
    // Gives both displays a live stage, so that two fades are running when the controller goes.
    change([](DesktopLyricsSettings& s) { s.displays = DesktopLyricsDisplays::all; });
    logs.clear();
    switchOn(false);
    EXPECT_TRUE(logs.contains(u"desktop: switched off reason=switchedOff"_qs));
    EXPECT_EQ(logged(u"desktop: hidden display="_qs), 0);
    EXPECT_FALSE(status.isShowing());
    EXPECT_FALSE(energyStatus.conditions().has_value());
    EXPECT_FALSE(controller->isConsumer());
    EXPECT_FALSE(watcher->running);
    // The flag is already cleared while the windows are still fading. A quit during the fade is
    // therefore not taken for an unclean exit at the next start.
    EXPECT_FALSE(defaults->boolValue(QString::fromLatin1(DesktopLyricsExitGuard::stageLiveKey)));

    // The fades close their windows even when the controller is gone by then.
    controller.reset();
    advance(0.3);
    EXPECT_TRUE(factory.records[mainDisplay].closed);
    EXPECT_TRUE(factory.records[sideDisplay].closed);
}

// The counterpart of the test before: here the controller outlives the fades, and one hidden line
// per display follows. The animation count is 1 for the stage that faded and 0 for the display
// that had none.
TEST_F(DesktopLyricsControllerTest, FadesLogTheirHiddenLinesWhenTheyEnd)
{
    playSongWithLyricsOn();
    logs.clear();
    switchOn(false);
    advance(0.3);
    EXPECT_TRUE(logs.contains(u"desktop: hidden display=11 reason=switchedOff animations=1"_qs));
    EXPECT_TRUE(logs.contains(u"desktop: hidden display=22 reason=switchedOff animations=0"_qs))
        << "the unchosen display had no stage";
    // Switching off again changes nothing and logs nothing.
    logs.clear();
    // A setting changed while the feature is off still reaches the controller, which has nothing
    // to show or hide and must stay silent.
    change([](DesktopLyricsSettings& s) { s.position = DesktopLyricsPosition::upper; });
    EXPECT_TRUE(logs.isEmpty());
}

// While screens are being rearranged the stage has to vanish without a fade, because its display
// may be gone before a fade could finish.
TEST_F(DesktopLyricsControllerTest, AReconfigurationHidesAtOnceAndTheEndShowsAgain)
{
    playSongWithLyricsOn();
    logs.clear();
    watcher->isReconfiguring = true;
    // The hidden line is there as soon as this call returns, with animations=0 and no fade-out
    // counted, so the hiding does not wait for a later evaluation.
    watcher->onReconfigureBegin();
    EXPECT_TRUE(logs.contains(u"desktop: hidden display=11 reason=reconfiguring animations=0"_qs));
    EXPECT_EQ(factory.records[mainDisplay].fadeOuts, 0);
    EXPECT_FALSE(factory.records[mainDisplay].front);
    // Runs whatever is due at this same instant. The count of one below shows that the evaluation
    // which follows does not log the same hiding a second time.
    advance(0);
    EXPECT_EQ(presentation(mainDisplay), Presentation::hidden(HiddenReason::reconfiguring));
    EXPECT_EQ(logged(u"desktop: hidden display=11 reason=reconfiguring"_qs), 1);

    watcher->isReconfiguring = false;
    // The end has no callback of its own here: the flag is lowered first, and an ordinary change
    // then finds the display free to show.
    watcher->onChange();
    EXPECT_EQ(presentation(mainDisplay), Presentation::showing(false, false));
    EXPECT_TRUE(factory.records[mainDisplay].front);
}

TEST_F(DesktopLyricsControllerTest, ADisplayThatGoesIsClosedWithOneReconfiguringLine)
{
    playSongWithLyricsOn();
    logs.clear();
    // Takes the main display away; the former second screen moves to the front of the list and
    // keeps the side display's number.
    screens.list.removeFirst();
    screens.list.first().displayID = sideDisplay;
    watcher->onChange();
    EXPECT_TRUE(factory.records[mainDisplay].closed);
    EXPECT_TRUE(logs.contains(u"desktop: hidden display=11 reason=reconfiguring animations=0"_qs));
    EXPECT_FALSE(controller->presentations().contains(mainDisplay));
    // The remaining screen is now the main one.
    EXPECT_EQ(presentation(sideDisplay), Presentation::showing(false, false));

    // With no display left there is no presentation to take a reason from. The button's reason is
    // then empty, which is different from being hidden for a reason, and the engine is let go.
    screens.list.clear();
    watcher->onChange();
    EXPECT_FALSE(status.isShowing());
    EXPECT_FALSE(status.buttonHiddenReason().has_value());
    EXPECT_FALSE(controller->isConsumer());
}

// A display counts as covered in two ways: by the share of it that other windows cover, which has
// separate levels for entering and leaving, and by its window being reported as occluded.
TEST_F(DesktopLyricsControllerTest, CoverageHasHysteresisAndOcclusionCovers)
{
    playSongWithLyricsOn();
    struct Step {
        double fraction;
        bool covered;
    };
    // The order of the steps is the test. 0.5 leaves an uncovered display uncovered, 0.6 covers
    // it, then 0.5 and 0.46 keep it covered, and 0.45 lets go. The same 0.5 gives both answers,
    // depending on the state before it.
    for (const Step step : {Step{0.5, false}, Step{0.6, true}, Step{0.5, true}, Step{0.46, true}, Step{0.45, false}}) {
        watcher->facts[mainDisplay].coveredFraction = step.fraction;
        watcher->onChange();
        EXPECT_EQ(presentation(mainDisplay).covered(), step.covered) << step.fraction;
    }
    EXPECT_TRUE(status.lineIsVisible());

    // The covered share is still 0.45 here, too little to cover by itself, so the occlusion alone
    // must do it. The presentation stays showing; what ends is the visible line and the desktop
    // activity.
    factory.windows[mainDisplay]->setOccluded(true);
    EXPECT_TRUE(logs.contains(u"desktop: occlusion display=11 visible=false"_qs));
    EXPECT_EQ(presentation(mainDisplay), Presentation::showing(false, true));
    EXPECT_FALSE(status.lineIsVisible());
    EXPECT_FALSE(desktopActive);
    const DesktopLyricsScene covered = *factory.records[mainDisplay].scene;
    EXPECT_TRUE(covered.covered);
    // Nobody can see a covered stage move, so its scene gets the still movement.
    EXPECT_EQ(covered.movement, DesktopLyricsEnergyPolicy::EffectiveMovement::still());
    factory.windows[mainDisplay]->setOccluded(false);
    EXPECT_TRUE(logs.contains(u"desktop: occlusion display=11 visible=true"_qs));
    EXPECT_FALSE(presentation(mainDisplay).covered());
}

// Each case sets one obstacle, expects its reason, removes it and expects the stage back, so a
// case starts from a showing stage. A locked screen has no reason of its own and reports
// displayAsleep.
TEST_F(DesktopLyricsControllerTest, HiddenReasonsInTheirOrder)
{
    playSongWithLyricsOn();
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<void()> reset;
        HiddenReason reason;
    };
    const Case cases[] = {
        {"locked", [this] { watcher->session.screenLocked = true; }, [this] { watcher->session.screenLocked = false; },
         HiddenReason::displayAsleep},
        {"not on console", [this] { watcher->session.onConsole = false; },
         [this] { watcher->session.onConsole = true; }, HiddenReason::sessionInactive},
        {"asleep", [this] { watcher->facts[mainDisplay].isAsleep = true; },
         [this] { watcher->facts[mainDisplay].isAsleep = false; }, HiddenReason::displayAsleep},
        {"mirrored", [this] { watcher->facts[mainDisplay].isMirrored = true; },
         [this] { watcher->facts[mainDisplay].isMirrored = false; }, HiddenReason::mirrored},
        {"full screen", [this] { watcher->facts[mainDisplay].fullScreen = true; },
         [this] { watcher->facts[mainDisplay].fullScreen = false; }, HiddenReason::fullScreen},
        {"on battery, pausing",
         [this] {
             // The reading is changed before the setting, so the evaluation that change() causes
             // sees both. The reset restores the mains alone: pausesOnBattery stays set and has no
             // effect without a battery.
             governor->now.onBattery = true;
             change([](DesktopLyricsSettings& s) { s.pausesOnBattery = true; });
         },
         [this] { governor->now.onBattery = false; }, HiddenReason::onBattery},
        {"full screen and mirrored", [this] {
             // Both obstacles hold at the same time and just one reason can be reported: mirrored
             // comes before fullScreen.
             watcher->facts[mainDisplay].fullScreen = true;
             watcher->facts[mainDisplay].isMirrored = true;
         },
         [this] { watcher->facts[mainDisplay] = {}; }, HiddenReason::mirrored},
    };
    for (const Case& c : cases) {
        c.set();
        // The battery case goes through the watcher's callback too, without the governor's
        // onChange, so an evaluation must read the energy conditions afresh.
        watcher->onChange();
        EXPECT_EQ(presentation(mainDisplay), Presentation::hidden(c.reason)) << c.name;
        EXPECT_EQ(status.buttonHiddenReason(), c.reason) << c.name;
        c.reset();
        watcher->onChange();
        EXPECT_EQ(presentation(mainDisplay), Presentation::showing(false, false)) << c.name;
    }
}

// Tells two kinds of hiding apart. An advert or a song without synced lyrics hides the stage but
// keeps the controller registered with the engine, so it can follow what comes next; having no
// song at all ends the registration.
TEST_F(DesktopLyricsControllerTest, PlaybackReasonsFadeAndKeepTheEngine)
{
    playSongWithLyricsOn();
    advert = true;
    feed();
    EXPECT_EQ(presentation(mainDisplay), Presentation::hidden(HiddenReason::advert));
    EXPECT_EQ(factory.records[mainDisplay].fadeOuts, 1);
    EXPECT_TRUE(controller->isConsumer());
    advert = false;
    advance(1);
    feed();
    EXPECT_TRUE(presentation(mainDisplay).isShowing());

    // Lyrics found but not synced.
    publishLines(QStringLiteral("Plain"), 3, false);
    context = song(QStringLiteral("Plain"));
    feed();
    // Gives the lookup for the new song time to answer before the player's state is fed again.
    advance(0.4);
    feed();
    EXPECT_EQ(presentation(mainDisplay), Presentation::hidden(HiddenReason::noSyncedLyrics));
    EXPECT_TRUE(controller->isConsumer());

    // Nothing playing lets the engine go.
    context.reset();
    feed();
    EXPECT_EQ(presentation(mainDisplay), Presentation::hidden(HiddenReason::nothingPlaying));
    EXPECT_FALSE(controller->isConsumer());
    EXPECT_TRUE(logs.contains(u"desktop: engine consumer removed"_qs));
}

// Handing over a scene costs work in the stage, so an evaluation that ends in the same scene must
// not reach it. The counters are compared with their values after the start, not with fixed
// numbers.
TEST_F(DesktopLyricsControllerTest, AnEqualSceneIsNotHandedOverAgain)
{
    playSongWithLyricsOn();
    const int shows = factory.records[mainDisplay].shows;
    const int fronts = factory.records[mainDisplay].ordersFront;
    watcher->onChange();
    governor->onChange();
    EXPECT_EQ(factory.records[mainDisplay].shows, shows);
    EXPECT_EQ(factory.records[mainDisplay].ordersFront, fronts);
    // The same inputs fed again, the clock as predicted: nothing to do.
    controller->playbackChanged(context, playing, advert);
    EXPECT_EQ(factory.records[mainDisplay].shows, shows);
    // A new rate is a new scene.
    rate = 2;
    // The rate is picked up by the next evaluation, whoever causes it. Exactly one more scene is
    // handed over.
    watcher->onChange();
    EXPECT_EQ(factory.records[mainDisplay].shows, shows + 1);
    EXPECT_EQ(factory.records[mainDisplay].scene->playbackRate, 2);
}

TEST_F(DesktopLyricsControllerTest, TheStackFadesAfterTheLastLine)
{
    playSongWithLyricsOn(48); // the last line starts at 50 s and ends at 55 s
    EXPECT_TRUE(status.lineIsVisible());
    // The start used up 0.35 s, so the song is at 48.35 s. The stack fades 15 s after the last
    // line's end, at 55 + 15 = 70 s. This stops 0.2 s short of that, and the next 0.5 s leads to
    // 70.3 s.
    advance(55 + 15 - 48.35 - 0.2);
    EXPECT_TRUE(status.lineIsVisible());
    advance(0.5);
    EXPECT_FALSE(status.lineIsVisible());
    // The fade of the stack does not hide the stage: the presentation goes on showing with no
    // visible line, and desktop activity follows the line.
    EXPECT_TRUE(status.isShowing());
    EXPECT_FALSE(desktopActive);
}

TEST_F(DesktopLyricsControllerTest, LyricTimesFarBeyondAnySongWaitAYearAtMost)
{
    // A broken lyrics file: its second line starts after every clock ends.
    provider.answers[QStringLiteral("Song")] = LyricsResult{
        QStringLiteral("Song"), {}, {}, LyricsProvider::lrclib,
        {LyricLine{QStringLiteral("0"), 10, QStringLiteral("first"), std::nullopt, std::nullopt},
         LyricLine{QStringLiteral("1"), 1e300, QStringLiteral("never"), std::nullopt, std::nullopt}},
        true, std::nullopt};
    // The song stands within the first line, which lasts until the second begins at 1e300 s. That
    // many seconds would not fit an integer count of milliseconds, so the wait must be limited
    // before it becomes a timer.
    playSongWithLyricsOn();
    EXPECT_TRUE(presentation(mainDisplay).isShowing());
    EXPECT_EQ(controller->pendingTimerCount(), 1) << "the fade look, due in a year";
    advance(60);
    EXPECT_TRUE(status.lineIsVisible());
}

TEST_F(DesktopLyricsControllerTest, WithoutStagesThePlanIsEmptyAndSaysWhyOnce)
{
    // A missing stage factory is not a hidden reason: the plan has no entry for either display,
    // the button has no reason, and the engine is not used. The line is logged once although the
    // start evaluates several times.
    factory.unavailable = u"no compositor runs"_qs;
    playSongWithLyricsOn();
    EXPECT_EQ(logged(u"desktop: no stage can be made: no compositor runs"_qs), 1);
    EXPECT_EQ(factory.made, 0);
    EXPECT_TRUE(controller->presentations().isEmpty());
    EXPECT_FALSE(status.isShowing());
    EXPECT_FALSE(status.buttonHiddenReason().has_value());
    EXPECT_FALSE(controller->isConsumer());
}

TEST_F(DesktopLyricsControllerTest, TheLiveFlagIsWrittenAtOnce)
{
    playSongWithLyricsOn();
    // Read through a second store: the flag must be on disk, not only in memory.
    UserDefaults onDisk(path(QStringLiteral("defaults.ini")));
    EXPECT_TRUE(onDisk.boolValue(QString::fromLatin1(DesktopLyricsExitGuard::stageLiveKey)));
    // The clock counts in milliseconds, the stored value in seconds. No time passes between the
    // stage going live and this check, so the two must agree.
    EXPECT_DOUBLE_EQ(onDisk.doubleValue(QString::fromLatin1(DesktopLyricsExitGuard::stageLiveSinceKey)),
                     double(clock.nowMs()) / 1000.0);
}

// A live flag found at start means the last run ended with a stage up. Such an exit counts if the
// stage had been live briefly (100 s here); after 700 s, or with a missing or future start time,
// the count returns to 0. The second counted exit switches the feature off and also clears the
// count. A clean exit leaves the count as it was.
TEST_F(DesktopLyricsControllerTest, TheUncleanExitGuard)
{
    const QString live = QString::fromLatin1(DesktopLyricsExitGuard::stageLiveKey);
    const QString since = QString::fromLatin1(DesktopLyricsExitGuard::stageLiveSinceKey);
    const QString count = QString::fromLatin1(DesktopLyricsExitGuard::uncleanExitsKey);
    const double nowSeconds = double(clock.nowMs()) / 1000.0;
    struct Case {
        const char* name;
        bool live;
        std::optional<double> sinceAgo;
        double stored;
        int count;
        bool switchedOff;
    };
    const Case cases[] = {
        {"first unclean exit", true, 100, 0, 1, false},
        {"second in a row switches off", true, 100, 1, 0, true},
        {"a stage that ran long", true, 700, 1, 0, false},
        {"no since value", true, std::nullopt, 1, 0, false},
        {"a since value in the future", true, -50, 1, 0, false},
        {"a clean exit", false, 100, 1, 1, false},
        // A count no run could have written reads as none counted yet.
        {"a count far out of range", true, 100, 1e308, 1, false},
        {"a huge negative count", true, 100, -1e308, 1, false},
        {"a count past the integers", true, 700, 3e9, 0, false},
    };
    for (const Case& c : cases) {
        // Removed first, because a case without a start time would otherwise inherit the one from
        // the case before. The flag, the count and the switch are overwritten each time round.
        defaults->remove(since);
        defaults->setBool(live, c.live);
        if (c.sinceAgo) {
            defaults->setDouble(since, nowSeconds - *c.sinceAgo);
        }
        defaults->setDouble(count, c.stored);
        DesktopLyricsSettings s = settings->desktopLyrics();
        s.isOn = true;
        settings->setDesktopLyrics(s);
        logs.clear();
        factory.unavailable = u"none here"_qs; // the guard, not the stages
        // Creating the controller is what runs the guard, so the defaults and the settings have to
        // be in place before this.
        make();
        EXPECT_FALSE(defaults->boolValue(live)) << c.name;
        // The fallback of -1 tells a missing count from a stored 0.
        EXPECT_EQ(defaults->doubleValue(count, -1), double(c.count)) << c.name;
        EXPECT_EQ(settings->desktopLyrics().isOn, !c.switchedOff) << c.name;
        EXPECT_EQ(logs.contains(u"desktop: switched off after 2 unclean exits"_qs), c.switchedOff) << c.name;
        // The line depends on the flag alone: it is also written for exits that are not counted,
        // such as the one after 700 s.
        EXPECT_EQ(logged(u"desktop: last run ended with a stage live"_qs), c.live ? 1 : 0) << c.name;
        controller.reset();
    }
}

TEST_F(DesktopLyricsControllerTest, CoverAccentFallsBackToDarkerSwatchesThenBlue)
{
    EXPECT_FALSE(DesktopLyricsCoverColours::coverAccent({}).has_value());
    const DesktopLyricsColour darkRed{0.2, 0.02, 0.02};
    EXPECT_EQ(DesktopLyricsCoverColours::coverAccent({darkRed, darkRed}), darkRed) << "bright enough at 0.12";
    const DesktopLyricsColour black{0.05, 0.0, 0.0};
    // A swatch too dark even for the lower level gives the fixed blue. Only the empty list gives
    // no colour, so a caller can tell a cover without swatches from a very dark one.
    EXPECT_EQ(DesktopLyricsCoverColours::coverAccent({black}), (DesktopLyricsColour{0.36, 0.52, 0.96}));
}

} // namespace
} // namespace larkspin::test
