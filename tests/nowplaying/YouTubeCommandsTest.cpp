/*
 * Checks how YouTube play/pause, next, prev and address actions are admitted, sent, confirmed and
 * given up. The fixture tests prepare a fake tab and a script for its reactions, send an action
 * through the service, move a clock by hand and then compare the display state, the commands that
 * reached the tab and the log lines. The tab and its script must be set before the action they
 * shape, and settle() lets work run without time passing, so a limit can be met exactly. The
 * YouTubeActionPolicy tests call the decision functions directly with plain numbers and pin limits
 * that the fixture tests meet in running time, such as the 3000 ms after which a command in flight
 * is stale.
 */
#include "nowplaying/YouTubeActionPolicy.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"

#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;
using test::FakeYouTubeBridge;
using Reaction = FakeYouTubeBridge::Reaction;
using Name = YouTubeBridgeCommandName;
namespace Policy = YouTubeActionPolicy;

namespace {

// Repeats the letter 11 times to form the video id, so 'a' gives the address of aaaaaaaaaaa.
// Different letters are different videos, and the fake tab's next goes from 'a' to 'b' to 'c'.
QString video(char letter)
{
    return FakeYouTubeBridge::watchURL(QString(11, QChar(letter)));
}

// The log lines gather over the whole test, so a test that starts the service several times clears
// them between cases; otherwise a line from an earlier case would satisfy a later check.
class YouTubeCommands : public test::CoordinatorFixture {
protected:
    // The tab is open before the service starts, and the 100 ms afterwards let its first report
    // reach the display. Tests can then send an action at once and count on a known video and
    // state.
    void startOn(char letter, bool playing)
    {
        youtubeTab.openTab(video(letter), playing);
        start(PlaybackSource::youtube);
        advance(100ms);
    }

    // Moves time in small steps, so that every wait sees the reports that
    // come meanwhile.
    void run(Clock::Duration total)
    {
        // A total that is no multiple of 50 ms is rounded up: 2950 ms takes 59 steps and ends
        // exactly there, while 120 ms would end at 150 ms. Tests that aim at a limit therefore use
        // multiples of 50.
        for (Clock::Duration done{0}; done < total; done += 50ms) {
            advance(50ms);
        }
    }

    // Copies only the messages of the youtube category, in the order logged, so that lines from
    // other parts of the service can't satisfy a check.
    QStringList youtubeLines() const
    {
        QStringList out;
        for (const Line& line : lines) {
            if (line.category == QLatin1String("youtube")) {
                out << line.message;
            }
        }
        return out;
    }

    // The whole message must match, not a part of it; linesWith is the one that searches for a
    // piece of text. A line counts wherever it stands in the log, also when an earlier press wrote
    // it.
    bool saw(const QString& line) const { return youtubeLines().contains(line); }

    // The lines that match `marker`, in order.
    QStringList linesWith(const QString& marker) const { return youtubeLines().filter(marker); }
};

// A command that gets this reaction is neither acknowledged nor carried out, so the driver has to
// wait out its acknowledgement timeout and finds the tab's state unchanged.
Reaction silent()
{
    Reaction r;
    r.acknowledge = false;
    r.acts = false;
    return r;
}

} // namespace

TEST_F(YouTubeCommands, TogglePublishesItsPredictionAtOnceAndTheAcknowledgementConfirmsIt)
{
    startOn('a', false);
    ASSERT_EQ(service->displayState().state, QStringLiteral("paused"));
    ASSERT_EQ(service->displayState().url, video('a'));

    service->send(PlayerAction::toggle);
    settle(); // no time passes: the prediction is there before any coalescing window
    EXPECT_EQ(service->displayState().state, QStringLiteral("playing"));

    run(500ms);
    // Exactly one toggle: once the tab reports playing, no explicit play may follow.
    EXPECT_EQ(youtubeTab.sentNames(), QStringList{QStringLiteral("toggle")});
    EXPECT_TRUE(youtubeTab.tabPlaying());
    EXPECT_EQ(service->displayState().state, QStringLiteral("playing"));
    EXPECT_FALSE(service->displayState().pending);
    EXPECT_FALSE(youtubeDriver->isCommandInFlight());
    EXPECT_TRUE(saw(QStringLiteral("youtube action=toggle path=extension target=play")));
}

// The action lock outlasts the command. The first toggle is finished by 200 ms, but its lock runs
// for 340 ms, so the second press is refused and its prediction of paused must not stay on the
// display.
TEST_F(YouTubeCommands, AToggleRefusedByItsLockTakesItsPredictionBack)
{
    startOn('a', false);
    service->send(PlayerAction::toggle);
    run(200ms);
    // With the first toggle still in flight the second press would be queued rather than
    // throttled, and the test would exercise another rule.
    ASSERT_FALSE(youtubeDriver->isCommandInFlight());
    ASSERT_EQ(service->displayState().state, QStringLiteral("playing"));

    service->send(PlayerAction::toggle); // within 0.34 s of the first
    settle();
    EXPECT_TRUE(saw(QStringLiteral("youtube action=toggle throttled (action lock)")));
    EXPECT_EQ(service->displayState().state, QStringLiteral("playing")) << "the tab still plays";
    EXPECT_EQ(youtubeTab.sentNames(), QStringList{QStringLiteral("toggle")});
}

// One command runs and at most one action waits behind it. All presses fall within the first
// toggle's acknowledgement time, so each later one meets an occupied slot and is folded, queued in
// place of the waiting one or dropped as its duplicate.
TEST_F(YouTubeCommands, OneActionRunsOneWaitsPlayPausePressesFoldAndRepeatsDrop)
{
    startOn('a', false);
    // Every acknowledgement takes a second: the first action stays in flight.
    youtubeTab.setScript([](const auto&) {
        // Only settle() runs between the presses, so the clock stands still and the one second of
        // lag cannot run out before the last of them.
        Reaction r;
        r.ackLag = 1000ms;
        return r;
    });
    // One press and what it should leave behind: the line it logs and the action then waiting. The
    // first press has nothing waiting because it takes the free slot itself.
    struct Press {
        PlayerAction action;
        const char* line; // the intake's line; empty: the press starts a command
        std::optional<PlayerAction> waiting;
    };
    const Press presses[] = {
        {PlayerAction::toggle, "", std::nullopt},
        {PlayerAction::toggle, "youtube action=toggle queued (transport coalesced while in-flight)",
         PlayerAction::toggle},
        {PlayerAction::resume, "youtube action=resume queued (transport coalesced while in-flight)",
         PlayerAction::resume},
        {PlayerAction::toggle, "youtube action=toggle queued (transport coalesced while in-flight)",
         PlayerAction::toggle},
        {PlayerAction::next, "youtube action=next queued (transport coalesced while in-flight)", PlayerAction::toggle},
    };
    // While a toggle runs, any press replaces a waiting play/pause; after a
    // next is the one waiting, a second next is a duplicate.
    for (const Press& press : presses) {
        // Remembers where the log stood, so that only lines added by this press are searched. The
        // same queued line is expected for two different toggles, and the earlier one would
        // otherwise answer for the later.
        const auto before = lines.size();
        service->send(press.action);
        settle();
        const QStringList added = [&] {
            QStringList out;
            for (auto i = before; i < lines.size(); ++i) {
                out << lines[i].message;
            }
            return out;
        }();
        if (*press.line) {
            EXPECT_TRUE(added.contains(QString::fromLatin1(press.line)) || press.action == PlayerAction::next)
                << press.line;
        }
        if (press.action != PlayerAction::next) {
            EXPECT_EQ(youtubeDriver->queuedAction(), press.waiting) << toString(press.action).toStdString();
        }
    }
    // next during a toggle is not folded: it takes the waiting place.
    EXPECT_TRUE(saw(QStringLiteral("youtube action=next queued (in-flight)")));
    EXPECT_EQ(youtubeDriver->queuedAction(), PlayerAction::next);
    // The same action as the waiting one is dropped, while the prev that follows differs and takes
    // the place of next. Only the last different press survives the wait.
    service->send(PlayerAction::next);
    EXPECT_TRUE(saw(QStringLiteral("youtube action=next dropped (duplicate while in-flight)")));
    service->send(PlayerAction::prev);
    EXPECT_TRUE(saw(QStringLiteral("youtube action=prev queued (in-flight)")));
    EXPECT_EQ(youtubeDriver->queuedAction(), PlayerAction::prev);
    service->send(PlayerAction::prev);
    EXPECT_TRUE(saw(QStringLiteral("youtube action=prev dropped (duplicate while in-flight)")));

    // The waiting prev runs once the toggle is done, as a command of its own.
    run(2000ms);
    EXPECT_TRUE(saw(QStringLiteral("youtube action=prev path=extension")));
    // The toggles that were folded while waiting gave way to next and then prev, so the tab saw
    // just the first one.
    EXPECT_EQ(youtubeTab.sentNames().count(QStringLiteral("toggle")), 1);
}

// Timeline from the first press: next is sent at 0 s, a prev waits at 2.95 s, and another prev at
// 3.00 s finds next stale and starts. Next times out at 6 s, while prev is not acknowledged until
// about 8 s. Were the end of next to clear the slot regardless of its owner, prev would lose it at
// 6 s.
TEST_F(YouTubeCommands, AStaleCommandLetGoNeverFreesTheSlotOfTheOneAfterIt)
{
    startOn('a', true);
    // next is never answered: its run waits out the 6 s acknowledgement,
    // which no stop shortens. prev is answered after 5 s.
    youtubeTab.setScript([](const FakeYouTubeBridge::Sent& sent) {
        if (sent.name == Name::next) {
            return silent();
        }
        Reaction r;
        r.ackLag = 5000ms;
        return r;
    });
    service->send(PlayerAction::next);
    run(2950ms);
    service->send(PlayerAction::prev);
    EXPECT_EQ(youtubeDriver->queuedAction(), PlayerAction::prev) << "2.95 s: still waiting its turn";

    // These 50 ms bring the age of next to exactly 3.00 s. The limit itself already counts as
    // stale.
    run(50ms);
    service->send(PlayerAction::prev);
    settle();
    EXPECT_TRUE(saw(QStringLiteral("youtube stale in-flight reset action=next elapsed=3.00s incoming=prev")));
    // The prev that had been waiting since 2.95 s is gone too. The incoming prev starts in its
    // stead, which is why the sent list below holds a single prev.
    EXPECT_FALSE(youtubeDriver->queuedAction());

    // The let-go next ends when its acknowledgement times out (6 s after it
    // was sent); the prev admitted after it keeps the slot until its own
    // acknowledgement.
    run(3200ms);
    // At 6.2 s next has run into its timeout, but prev, sent at about 3 s with a 5 s lag, still
    // has nearly two seconds to go. That is the moment at which a wrongly freed slot would show.
    EXPECT_TRUE(saw(QStringLiteral("youtube command ack timeout cmd=next (no retry)")));
    EXPECT_TRUE(youtubeDriver->isCommandInFlight());
    EXPECT_EQ(youtubeTab.sentNames(), (QStringList{QStringLiteral("next"), QStringLiteral("prev")}));
}

// The navigation lock is separate from the command slot. At 300 ms the command is done and the
// display shows 'b', yet a second next is refused; at 600 ms the lock is free and the same press
// goes through to 'c'.
TEST_F(YouTubeCommands, ANavigationHoldsItsLockForAtLeastItsMinimumTime)
{
    startOn('a', true);
    service->send(PlayerAction::next);
    run(300ms);
    ASSERT_FALSE(youtubeDriver->isCommandInFlight());
    EXPECT_EQ(service->displayState().url, video('b'));
    EXPECT_TRUE(youtubeDriver->isNavigationLocked());

    service->send(PlayerAction::next);
    settle();
    EXPECT_TRUE(saw(QStringLiteral("youtube action=next throttled (navigation in-flight)")));
    run(300ms);
    EXPECT_FALSE(youtubeDriver->isNavigationLocked());
    service->send(PlayerAction::next);
    run(300ms);
    EXPECT_EQ(service->displayState().url, video('c'));
    // Two commands for three presses: the throttled one was dropped, not kept for later, or the
    // tab would have moved on once more.
    EXPECT_EQ(youtubeTab.sentNames(), (QStringList{QStringLiteral("next"), QStringLiteral("next")}));
}

// The page acknowledges toggle without changing state, so an acknowledgement alone is no proof of
// playing. The follow-up is an explicit play because a second toggle could pause a tab that had
// started late.
TEST_F(YouTubeCommands, AToggleThePageIgnoresIsEnforcedWithAnExplicitPlay)
{
    startOn('a', false);
    youtubeTab.setScript([](const FakeYouTubeBridge::Sent& sent) {
        Reaction r;
        r.acts = sent.name != Name::toggle;
        return r;
    });
    service->send(PlayerAction::toggle);
    run(2000ms);
    EXPECT_EQ(youtubeTab.sentNames(), (QStringList{QStringLiteral("toggle"), QStringLiteral("play")}));
    ASSERT_TRUE(youtubeTab.sent()[1].params);
    // The enforcing play runs without the user asking for the browser, so it must not bring the
    // tab to the front.
    EXPECT_EQ(youtubeTab.sent()[1].params->allowFocus, false);
    EXPECT_TRUE(saw(QStringLiteral("youtube toggle page-local toggle not confirmed; enforcing target=playing")));
    EXPECT_EQ(service->displayState().state, QStringLiteral("playing"));
    EXPECT_FALSE(service->displayState().pending);
}

// The remote command needs both an available adapter and a Safari road that does not stand down.
// The cases close the gate once by each condition, and then the ladder has only pause commands to
// send: six after the toggle instead of two.
TEST_F(YouTubeCommands, ThePauseLadderClimbsToTheRemoteCommandOnlyThroughAnOpenGate)
{
    struct Case {
        const char* label;
        bool available;
        bool standsDown;
        QStringList sent;
        std::vector<MediaRemoteFallback::Command> remote;
        QString shown;
    };
    const QString toggle = QStringLiteral("toggle");
    const QString pause = QStringLiteral("pause");
    const Case cases[] = {
        {"gate open: the early remote pause confirms", true, false, {toggle, pause, pause},
         {MediaRemoteFallback::Command::pause}, QStringLiteral("paused")},
        {"Chromium: Safari's remote command stands down", true, true,
         {toggle, pause, pause, pause, pause, pause, pause}, {}, QStringLiteral("playing")},
        {"no adapter", false, false, {toggle, pause, pause, pause, pause, pause, pause}, {},
         QStringLiteral("playing")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The service is built anew for each case so that no lock, prediction or running command
        // carries over. The fake tab stays, which is why its sent commands are counted from
        // sentBefore.
        service.reset();
        lines.clear();
        youtubeTab.setScript([](const auto&) { return silent(); });
        youtubeTab.setSafariStandsDown(c.standsDown);
        remoteAvailable = c.available;
        // Delivery would succeed in all three cases. A display that ends on playing therefore
        // shows that the remote command was not sent, not that it was sent and failed.
        remoteDelivers = true;
        remoteSent.clear();
        const auto sentBefore = youtubeTab.sent().size();
        startOn('a', true);

        service->send(PlayerAction::toggle);
        settle();
        EXPECT_EQ(service->displayState().state, QStringLiteral("paused")) << "the prediction";
        // Long enough for the whole ladder, including the timeouts of commands that are never
        // acknowledged; by the end the slot must be free again.
        run(60s);
        QStringList sent;
        for (auto i = sentBefore; i < youtubeTab.sent().size(); ++i) {
            sent << youTubeBridgeCommandNameText(youtubeTab.sent()[i].name);
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(remoteSent, c.remote);
        // With the gate closed the predicted paused is withdrawn, since the tab went on playing.
        EXPECT_EQ(service->displayState().state, c.shown);
        EXPECT_FALSE(youtubeDriver->isCommandInFlight());
        EXPECT_TRUE(saw(QStringLiteral("youtube toggle-fallback retrying command target=paused")));
        if (c.remote.empty()) {
            // The tab answers state requests but ignores commands: the quiet
            // retry, then the wake, then the display goes back to what the
            // tab says.
            EXPECT_EQ(linesWith(QStringLiteral("toggle-fallback")),
                      (QStringList{
                          QStringLiteral("youtube toggle-fallback retrying command target=paused"),
                          QStringLiteral("youtube toggle-fallback unconfirmed but tab RESPONSIVE; quiet retry, no "
                                         "focus change"),
                          QStringLiteral("youtube toggle-fallback not confirmed and tab unresponsive; waking "
                                         "suspended tab (focus restored after)"),
                          QStringLiteral("youtube toggle-fallback state not confirmed target=paused"),
                      }));
            EXPECT_GE(youtubeTab.wakes(), 1);
        } else {
            EXPECT_TRUE(saw(QStringLiteral("youtube toggle-fallback-early MediaRemote gesture-grade dispatch")));
        }
    }
}

// Two kinds of missing tab. With no address to go back to, the press is ignored and only logged;
// after a tab was seen and lost, the press leads to recovery and a message for the user. Neither
// sends a command.
TEST_F(YouTubeCommands, WithoutATabAnActionSendsNothingAndSaysWhy)
{
    youtubeTab.setSafariStandsDown(false);
    start(PlaybackSource::youtube);
    service->send(PlayerAction::toggle);
    run(1000ms);
    EXPECT_TRUE(saw(QStringLiteral("youtube action=toggle ignored (no tab)")));
    EXPECT_TRUE(youtubeTab.sent().empty());
    EXPECT_EQ(youtubeDriver->status(), YouTubeModeStatus::noTab);

    // A tab heard from long ago and a YouTube address to go back to: the
    // missing tab is confirmed and the user told.
    youtubeTab.openTab(video('a'), false);
    run(100ms);
    youtubeTab.closeTab();
    // 150 s is past the 120 s up to which a silent tab counts as merely asleep. Below that limit
    // the missing tab would not be confirmed.
    advance(150s);
    service->send(PlayerAction::resume);
    run(1000ms);
    EXPECT_TRUE(linesWith(QStringLiteral("no-tab CONFIRMED")).size() == 1);
    ASSERT_TRUE(service->transientStatus());
    EXPECT_EQ(service->transientStatus()->primary, QStringLiteral("YouTube isn't connected"));
    EXPECT_TRUE(youtubeTab.sent().empty());
}

TEST_F(YouTubeCommands, PreviousThatStaysOnTheVideoStepsBackInTheHistory)
{
    // An address enters the history once it was watched for 1.5 s: the
    // poll's state request brings the second report of each.
    youtubeTab.openTab(video('a'), true);
    start(PlaybackSource::youtube);
    run(3s);
    youtubeTab.openTab(video('b'), true);
    run(3s);
    youtubeTab.openTab(video('c'), true);
    run(3s);
    // The steps below depend on this order: 'c' is shown, so one step back must lead to 'b'.
    // Without all three entries a wrong step could go unnoticed.
    ASSERT_EQ(youtubeDriver->history().urls, (QStringList{video('a'), video('b'), video('c')}));

    // The tab acknowledges prev but stays on 'c', while other commands work. The driver has to
    // notice the unchanged video and open the earlier address itself.
    youtubeTab.setScript([](const FakeYouTubeBridge::Sent& sent) {
        Reaction r;
        r.acts = sent.name != Name::prev;
        return r;
    });
    service->send(PlayerAction::prev);
    run(8s);
    EXPECT_EQ(youtubeTab.sentNames(), (QStringList{QStringLiteral("prev"), QStringLiteral("openURL")}));
    ASSERT_TRUE(youtubeTab.sent()[1].params);
    EXPECT_EQ(youtubeTab.sent()[1].params->url, video('b'));
    EXPECT_EQ(youtubeTab.sent()[1].params->allowFocus, false);
    EXPECT_TRUE(saw(QStringLiteral("youtube prev fallback=history url=") + video('b')));
    EXPECT_EQ(service->displayState().url, video('b'));
    // The step back is not recorded as a new entry.
    EXPECT_EQ(youtubeDriver->history().urls, (QStringList{video('a'), video('b'), video('c')}));
    // Indexes start at 0, so 1 is 'b'. The entry for 'c' remains behind it; only the position has
    // moved.
    EXPECT_EQ(youtubeDriver->history().index, 1);
}

// The conditions are tried in a fixed order: a tab wins, then a recent report, then an address to
// resume. Without tab or report, resume recovers whether or not something plays, toggle only when
// nothing does, and prev and playURL don't recover. With no address to resume, the outcome is
// ignoredNoTab.
TEST(YouTubeActionPolicy, TabDecisionTable)
{
    using O = Policy::TabOutcome;
    struct Case {
        PlayerAction action;
        bool hasTab, recent, resumable, playingNow;
        O expected;
    };
    const Case cases[] = {
        {PlayerAction::next, true, false, false, false, O::dispatch},
        {PlayerAction::next, false, true, false, false, O::dispatchOnRecentState},
        {PlayerAction::toggle, false, false, true, true, O::ignoredNoActiveTab},
        {PlayerAction::toggle, false, false, true, false, O::recovery},
        {PlayerAction::resume, false, false, true, true, O::recovery},
        {PlayerAction::prev, false, false, true, false, O::ignoredNoActiveTab},
        {PlayerAction::playURL, false, false, true, false, O::ignoredNoActiveTab},
        {PlayerAction::resume, false, false, false, false, O::ignoredNoTab},
        {PlayerAction::panelToggle, false, false, false, false, O::ignoredNoTab},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Policy::tabOutcome(c.action, c.hasTab, c.recent, c.resumable, c.playingNow), c.expected)
            << toString(c.action).toStdString() << c.hasTab << c.recent << c.resumable << c.playingNow;
    }
    // The age limit of 120000 ms is included: one millisecond less is still asleep. The two error
    // texts outweigh the age, so even at 200000 ms the tab is taken to be asleep, and the text may
    // stand inside a longer one.
    EXPECT_EQ(Policy::recovery(119999, QString()), Policy::Recovery::asleep);
    EXPECT_EQ(Policy::recovery(120000, QString()), Policy::Recovery::noTabConfirmed);
    EXPECT_EQ(Policy::recovery(200000, QStringLiteral("autoplay-blocked")), Policy::Recovery::asleep);
    EXPECT_EQ(Policy::recovery(200000, QStringLiteral("x tab-unresponsive")), Policy::Recovery::asleep);
}

// A command started at 1000 is 2999 ms old at 3999 and still valid, and 3000 ms old at 4000 and
// stale. Without a command in flight, or with a start of 0, nothing is stale however late it is.
TEST(YouTubeActionPolicy, AdmissionWindowsAndAges)
{
    EXPECT_FALSE(Policy::isStale(true, 1000, 3999));
    EXPECT_TRUE(Policy::isStale(true, 1000, 4000));
    EXPECT_FALSE(Policy::isStale(false, 1000, 9000));
    EXPECT_FALSE(Policy::isStale(true, 0, 9000));
    // The lock depends on the action: stepping through videos is held longer than play/pause, and
    // opening an address lies between them.
    EXPECT_EQ(Policy::actionLockWindowMs(PlayerAction::prev), 580);
    EXPECT_EQ(Policy::actionLockWindowMs(PlayerAction::resume), 340);
    EXPECT_EQ(Policy::actionLockWindowMs(PlayerAction::playURL), 450);
    // A recent report: never stamped in the future; the limit itself is out
    // for isRecent and in for isWithin.
    EXPECT_TRUE(Policy::isRecent(1000, 8999, 8000));
    EXPECT_FALSE(Policy::isRecent(1000, 9000, 8000));
    EXPECT_TRUE(Policy::isWithin(1000, 6000, 5000));
    EXPECT_FALSE(Policy::isRecent(2000, 1000, 8000));
    EXPECT_FALSE(Policy::isWithin(2000, 1000, 8000));
}

// A song changes with its video id or its title, not with its position: going from 90 to 1 on the
// same video is no change but may be a rewind.
TEST(YouTubeActionPolicy, TrackChangeAndRewind)
{
    Policy::SongKeys before{QStringLiteral("aaaaaaaaaaa"), QStringLiteral("one"), 90};
    Policy::SongKeys same{QStringLiteral("aaaaaaaaaaa"), QStringLiteral("one"), 1};
    EXPECT_FALSE(Policy::songChanged(before, same));
    EXPECT_TRUE(Policy::songChanged(before, {QStringLiteral("bbbbbbbbbbb"), QStringLiteral("one"), 0}));
    EXPECT_TRUE(Policy::songChanged({QStringLiteral("aaaaaaaaaaa"), QString(), 0}, same)) << "a title appeared";
    // The position fell from 90 to 1, which is below min(31.5, 2.2), where 31.5 is 0.35 of 90. The
    // third argument must also reach the fourth: 0.65 just does, 0.6 does not.
    EXPECT_TRUE(Policy::rewound(before, same, 0.65, 0.65));
    EXPECT_FALSE(Policy::rewound(before, same, 0.6, 0.65));
    EXPECT_FALSE(Policy::rewound(before, {QStringLiteral("aaaaaaaaaaa"), QStringLiteral("one"), 3}, 1, 0.65))
        << "3 s is not below min(31.5, 2.2)";
}

// Covers the history's rules: a lone entry offers no step back, the list stops growing at its
// limit, and a step back moves the position without adding an entry.
TEST(YouTubeActionPolicy, BackHistory)
{
    const auto url = [](char c) { return FakeYouTubeBridge::watchURL(QString(11, QChar(c))); };
    Policy::History one;
    Policy::record(one, url('a'));
    EXPECT_FALSE(Policy::stepBack(one, url('a')));

    Policy::History h;
    // Five entries more than the limit, alternating between two addresses so that neighbours
    // differ. The size must end at the limit and not beyond it.
    for (int i = 0; i < Policy::kHistoryLimit + 5; ++i) {
        Policy::record(h, url(static_cast<char>('a' + i % 2)));
    }
    EXPECT_EQ(h.urls.size(), Policy::kHistoryLimit);
    Policy::record(h, QStringLiteral("https://example.com/watch?v=aaaaaaaaaaa"));
    EXPECT_EQ(h.urls.size(), Policy::kHistoryLimit) << "only YouTube addresses are kept";

    Policy::History three;
    for (char c : {'a', 'b', 'c'}) {
        Policy::record(three, url(c));
    }
    // Not positioned: anchored on the shown video, then one step back.
    EXPECT_EQ(Policy::stepBack(three, url('c')), url('b'));
    EXPECT_EQ(three.pendingTarget, url('b'));
    // A step back leaves its target pending until the tab reports that address. Recording 'b' then
    // settles it; pushed as a new entry it would make four, and the next step back would not lead
    // to 'a'.
    Policy::record(three, url('b'));
    EXPECT_EQ(three.urls.size(), 3) << "the step back resolves, it is not pushed";
    EXPECT_EQ(Policy::stepBack(three, url('b')), url('a'));
    // 'a' is the oldest entry, so there is no address before it and the result is empty.
    EXPECT_FALSE(Policy::stepBack(three, url('a')));
}

// Known error codes get wording of their own, a missing next command gives no text at all, the
// unknown word gets the general message, and the readable sentence is passed on unchanged.
TEST(YouTubeActionPolicy, CommandErrorTexts)
{
    const QString site = QStringLiteral("youtube.com");
    EXPECT_EQ(Policy::messageForCommandError(QStringLiteral("autoplay-blocked"), false, site),
              QStringLiteral("Press play to start"));
    EXPECT_EQ(Policy::messageForCommandError(QStringLiteral("No next command here"), false, site), QString());
    EXPECT_EQ(Policy::messageForCommandError(QStringLiteral("weird"), false, site),
              QStringLiteral("YouTube didn't respond. Try again."));
    EXPECT_EQ(Policy::messageForCommandError(QStringLiteral("the page said no"), false, site),
              QStringLiteral("the page said no"));
}

TEST_F(YouTubeCommands, PlayingAnAddressOpensItWithoutFocusConfirmsTheVideoAndPlays)
{
    youtubeBrowser = YouTubeBrowser::chrome;
    startOn('a', false);
    // The spaces and the line break around the address must be gone before it is sent; the address
    // checked below has only the autoplay parameter added.
    service->play(QStringLiteral("  ") + video('d') + QStringLiteral("\n"));
    settle();
    EXPECT_TRUE(service->displayState().metaLoading) << "Loading... while the tab opens it";
    // Still the same clock time and the same video id, though the text differs by its surrounding
    // blanks. The second tap must not open the address twice, which the count of one openURL
    // confirms.
    service->play(video('d'));
    EXPECT_TRUE(saw(QStringLiteral("play(url:) duplicate tap ignored video=ddddddddddd")));
    run(1500ms);

    ASSERT_GE(youtubeTab.sent().size(), 1u);
    const auto& open = youtubeTab.sent()[0];
    EXPECT_EQ(open.name, Name::openURL);
    ASSERT_TRUE(open.params);
    EXPECT_EQ(open.params->url, video('d') + QStringLiteral("&autoplay=1"));
    EXPECT_EQ(open.params->allowFocus, false);
    EXPECT_EQ(youtubeTab.sentNames().count(QStringLiteral("openURL")), 1);
    EXPECT_EQ(service->displayState().url, video('d') + QStringLiteral("&autoplay=1"));
    EXPECT_EQ(service->displayState().state, QStringLiteral("playing"));
    EXPECT_FALSE(service->displayState().pending);
    // The history keeps the plain address, while the tab and the display carry the one with
    // autoplay=1. Keeping the parameter would make one video look like two entries.
    EXPECT_TRUE(youtubeDriver->history().urls.contains(video('d')));
    EXPECT_EQ(chromeHostRegistrations, 0) << "an extension already connected needs no new manifest";

    // A query does not turn the home page into a video: there is nothing to play, so the address
    // is refused before a command is sent.
    service->play(QStringLiteral("https://www.youtube.com/?autoplay=1"));
    EXPECT_TRUE(saw(QStringLiteral("play(url:) refused bare home page url=https://www.youtube.com/?autoplay=1")));
}

// Each case is one way an address can meet a browser without a connected extension. The expected
// values tell apart whether the browser was started, whether the address reached the tab, which
// line explains the end and how often the host was registered.
TEST_F(YouTubeCommands, ChromiumReadinessForAnAddress)
{
    struct Case {
        const char* label;
        YouTubeBrowserPreference preference;
        bool installed, running, backgroundStart;
        bool connectsAfterStart;
        int starts;
        bool opened;
        const char* line;
        // The host is installed again whenever the play waits for the
        // extension: a browser first started after launch gets its manifest.
        int registrations;
    };
    const Case cases[] = {
        {"chosen, closed, started in the background", YouTubeBrowserPreference::chrome, true, false, true, true, 1,
         true, "chrome play: extension connected", 1},
        {"chosen, closed, background start off", YouTubeBrowserPreference::chrome, true, false, false, true, 0, false,
         "chrome play: browser not running and background start is off", 0},
        {"chosen, never connects", YouTubeBrowserPreference::chrome, true, false, true, false, 1, false,
         "chrome play: extension did not connect within 12.0s", 1},
        {"chosen, running, extension not yet connected", YouTubeBrowserPreference::chrome, true, true, true, false, 0,
         false, "chrome play: extension did not connect within 6.0s", 1},
        {"automatic, closed: Safari, which has no tab here", YouTubeBrowserPreference::automatic, true, false, true,
         true, 0, false, "openURL in-place load failed; no-navigation policy - reporting not connected", 0},
        {"chosen, not installed", YouTubeBrowserPreference::chrome, false, false, true, true, 0, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The service goes before the settings because it is built over them; the other order
        // would leave it with a destroyed store.
        service.reset();
        settings.reset();
        lines.clear();
        backgroundStarts.clear();
        chromeHostRegistrations = 0;
        makeSettings(PlaybackSource::youtube);
        settings->setYoutubeBrowserPreference(c.preference);
        // This setting also governs the background start of the Chromium browser: with it off, the
        // second case ends with no start and no registration.
        settings->setSpotifyBackgroundLaunchEnabled(c.backgroundStart);
        youtubeBrowser = YouTubeBrowser::chrome;
        chromeFacts.launchTarget =
            c.installed ? std::optional(QStringLiteral("org.chromium.Chromium")) : std::nullopt;
        chromeFacts.running = c.running;
        // With the extension connected or a tab open the play would go straight to the tab, and
        // none of the readiness steps would run.
        youtubeTab.setChromeConnected(false);
        youtubeTab.closeTab();
        youtubeTab.setTabScans({false});
        const auto sentBefore = youtubeTab.sent().size();
        start(PlaybackSource::youtube);

        service->play(video('e'));
        // Up to 2 s in which the fake browser reacts to being started. The check for a connection
        // lets it come up only once, so the tab is not opened again on the following steps.
        for (int i = 0; i < 40; ++i) {
            advance(50ms);
            if (!backgroundStarts.empty() && c.connectsAfterStart && !youtubeTab.hasChromeConnection()) {
                // The browser comes up with the address and its extension connects.
                youtubeTab.setChromeConnected(true);
                youtubeTab.openTab(backgroundStarts.back().second, false);
            }
        }
        // The message is transient, so it is looked for now and not after the further 15 s.
        if (!c.line) {
            ASSERT_TRUE(service->transientStatus());
            EXPECT_EQ(service->transientStatus()->primary, QStringLiteral("Chrome isn't installed"));
        }
        // Together with the 2 s above this exceeds both waits, 6.0 s for a browser already running
        // and 12.0 s for one just started, so a play that fails has logged its reason.
        run(15s);
        EXPECT_EQ(static_cast<int>(backgroundStarts.size()), c.starts);
        // The fake's list of sent commands spans all cases, so only growth since sentBefore counts
        // as opened.
        const bool opened = youtubeTab.sent().size() > sentBefore;
        EXPECT_EQ(opened, c.opened);
        if (c.line) {
            EXPECT_TRUE(saw(QString::fromLatin1(c.line))) << youtubeLines().join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_EQ(chromeHostRegistrations, c.registrations);
    }
    youtubeTab.setTabScans({});
    youtubeTab.setChromeConnected(true);
}

// Chromium chosen but not installed: with Safari the line sends the user to
// Safari, without it to a Chromium browser to install.
TEST_F(YouTubeCommands, AMissingChromiumNamesTheOtherRoadOnlyWhereSafariIs)
{
    for (const bool safari : {true, false}) {
        SCOPED_TRACE(safari ? "Safari on the system" : "no Safari");
        service.reset();
        settings.reset();
        makeSettings(PlaybackSource::youtube);
        settings->setYoutubeBrowserPreference(YouTubeBrowserPreference::chrome);
        youtubeSafariOnSystem = safari;
        youtubeBrowser = YouTubeBrowser::chrome;
        // No launch target means that no Chromium browser is installed. The chosen browser is the
        // same in both rounds, so the first line of the message stays and only the advice below it
        // changes.
        chromeFacts.launchTarget = std::nullopt;
        chromeFacts.running = false;
        youtubeTab.setChromeConnected(false);
        youtubeTab.closeTab();
        start(PlaybackSource::youtube);
        service->play(video('e'));
        run(1s);
        ASSERT_TRUE(service->transientStatus());
        EXPECT_EQ(service->transientStatus()->primary, QStringLiteral("Chrome isn't installed"));
        EXPECT_EQ(service->transientStatus()->secondary,
                  safari ? QStringLiteral("Choose Safari in Settings, YouTube")
                         : QStringLiteral("Install a Chromium browser to play YouTube"));
    }
    youtubeTab.setChromeConnected(true);
}

TEST_F(YouTubeCommands, AStopEndsTheLastEventWaitAtOnce)
{
    startOn('a', false);
    // The page acknowledges play but never plays, and answers no state
    // request: the resume climbs the whole ladder to its last event wait.
    youtubeTab.setStateRequestAnswer(std::nullopt);
    youtubeTab.setScript([](const auto&) {
        Reaction r;
        r.acts = false;
        r.reportAfter.reset();
        return r;
    });
    service->send(PlayerAction::resume);
    const QString lastStep = QStringLiteral("youtube resume state not confirmed target=playing");
    // At most 10 s in steps of 10 ms, and the loop stops as soon as the last step is logged. The
    // clock then stands near the beginning of the final wait; a coarse step could jump past it and
    // leave nothing to stop.
    for (int i = 0; i < 1000 && !saw(lastStep); ++i) {
        advance(10ms);
    }
    ASSERT_TRUE(saw(lastStep)) << youtubeLines().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(youtubeDriver->isCommandInFlight());

    // A press more than 3 s after the resume lets it go: the event wait,
    // whose pauses no longer pause once stopped, must end rather than spin
    // until its deadline on the frozen clock.
    const int requestsBefore = youtubeTab.stateRequests();
    service->send(PlayerAction::next);
    // No time passes here, so whatever ends the old wait must be the stop itself and not its
    // deadline.
    settle();
    EXPECT_TRUE(linesWith(QStringLiteral("youtube stale in-flight reset action=resume")).size() == 1);
    EXPECT_TRUE(saw(QStringLiteral("youtube action=next path=extension")));
    EXPECT_FALSE(saw(QStringLiteral("youtube resync after unconfirmed command state=paused")))
        << "a stopped run changes nothing further";
    // The count was taken just before the press, so a single further request from the stopped
    // resume would show.
    EXPECT_EQ(youtubeTab.stateRequests(), requestsBefore) << "nor asks the tab again";
}
