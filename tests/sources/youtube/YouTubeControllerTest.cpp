/*
 * Checks the path of a player command from its translation to the acknowledgement that comes back.
 * The first tests call the translation and log text directly, without a bridge. The fixture tests
 * put a controller on a fake bridge and move a manual clock, so replies and timeouts fall at exact
 * moments without real waiting. State subscriptions are driven through the same bridge by opening,
 * reporting and closing a tab.
 */
#include "sources/youtube/YouTubeController.h"
#include "tests/support/ManualClockFixture.h"
#include "tests/support/youtube/FakeYouTubeBridge.h"

#include <QCoroTask>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace larkspin;
using Kind = YouTubeCommand::Kind;
using Name = YouTubeBridgeCommandName;
using YouTubeCommandPolicy::Route;

namespace {

// Starts from default params and lets the callback set the fields that matter, so the comparison
// of whole params also fails when the translation fills in a field the row did not name.
YouTubeBridgeCommandParams paramsWith(std::function<void(YouTubeBridgeCommandParams&)> fill)
{
    YouTubeBridgeCommandParams params;
    fill(params);
    return params;
}

// One row of the translation table. The name and params are compared for the wire route alone; in
// other rows the name is a filler. Absent params differ from default ones, which is why a plain
// play expects none while play without focus expects a set with allowFocus false.
struct TranslationCase {
    const char* label;
    YouTubeCommand command;
    Route route;
    Name name;
    std::optional<YouTubeBridgeCommandParams> params;
};

} // namespace

// Numbers are clamped by kind: volume 1.5 becomes 1 and -0.2 becomes 0, rate 0.1 becomes 0.25 and
// 8 becomes 4, while a relative seek of -10 passes through. A value that is not finite is not
// clamped but routes to nothing, as does an address that is blank after trimming. Repeat mode
// text, by contrast, keeps its surrounding spaces.
TEST(YouTubeCommandPolicy, TranslatesEveryPlayerCommandToItsWireForm)
{
    // Shared by both focus-avoiding forms of play: they differ as commands but have the same wire
    // form.
    const auto noFocus = paramsWith([](auto& p) { p.allowFocus = false; });
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TranslationCase cases[] = {
        {"repeat mode unchanged", YouTubeCommand::withText(Kind::setRepeatMode, QStringLiteral(" one ")), Route::wire,
         Name::setRepeatMode, paramsWith([](auto& p) { p.repeatMode = QStringLiteral(" one "); })},
        {"relative seek is seekBy, not clamped", YouTubeCommand::withNumber(Kind::seek, -10), Route::wire, Name::seekBy,
         paramsWith([](auto& p) { p.seconds = -10; })},
        {"absolute seek", YouTubeCommand::withNumber(Kind::seekToTime, 95), Route::wire, Name::seekToTime,
         paramsWith([](auto& p) { p.seconds = 95; })},
        {"volume above 1", YouTubeCommand::withNumber(Kind::setVolume, 1.5), Route::wire, Name::setVolume,
         paramsWith([](auto& p) { p.volume = 1; })},
        {"volume below 0", YouTubeCommand::withNumber(Kind::setVolume, -0.2), Route::wire, Name::setVolume,
         paramsWith([](auto& p) { p.volume = 0; })},
        {"rate below 0.25", YouTubeCommand::withNumber(Kind::setPlaybackRate, 0.1), Route::wire,
         Name::setPlaybackRate, paramsWith([](auto& p) { p.rate = 0.25; })},
        {"rate above 4", YouTubeCommand::withNumber(Kind::setPlaybackRate, 8), Route::wire, Name::setPlaybackRate,
         paramsWith([](auto& p) { p.rate = 4; })},
        {"rate not a number", YouTubeCommand::withNumber(Kind::setPlaybackRate, nan), Route::nothing,
         Name::queryState, std::nullopt},
        {"seek to infinity", YouTubeCommand::withNumber(Kind::seekToTime, std::numeric_limits<double>::infinity()),
         Route::nothing, Name::queryState, std::nullopt},
        {"address trimmed, focus left to the page",
         YouTubeCommand::withText(Kind::openURL, QStringLiteral("  https://www.youtube.com/watch?v=abc\n")),
         Route::wire, Name::openURL,
         paramsWith([](auto& p) { p.url = QStringLiteral("https://www.youtube.com/watch?v=abc"); })},
        {"address without focus",
         YouTubeCommand::withText(Kind::openURLWithoutFocus, QStringLiteral("https://youtu.be/x")), Route::wire,
         Name::openURL, paramsWith([](auto& p) {
             p.url = QStringLiteral("https://youtu.be/x");
             // Set explicitly here, whereas a plain openURL leaves the field at its default, so
             // the two differ on the wire although they share a name.
             p.allowFocus = false;
         })},
        {"tab activation sends the no-focus message",
         YouTubeCommand::withText(Kind::openURLWithTabActivation, QStringLiteral("https://youtu.be/x")), Route::wire,
         Name::openURL, paramsWith([](auto& p) {
             p.url = QStringLiteral("https://youtu.be/x");
             p.allowFocus = false;
         })},
        {"blank address sends nothing", YouTubeCommand::withText(Kind::openURL, QStringLiteral(" \n\t ")),
         Route::nothing, Name::queryState, std::nullopt},
        {"play without params", YouTubeCommand::of(Kind::play), Route::wire, Name::play, std::nullopt},
        {"play without focus", YouTubeCommand::of(Kind::playWithoutFocus), Route::wire, Name::play, noFocus},
        {"play with tab activation", YouTubeCommand::of(Kind::playWithTabActivation), Route::wire, Name::play,
         noFocus},
        {"pause", YouTubeCommand::of(Kind::pause), Route::wire, Name::pause, std::nullopt},
        {"toggle", YouTubeCommand::of(Kind::toggle), Route::wire, Name::toggle, std::nullopt},
        {"toggle repeat", YouTubeCommand::of(Kind::toggleRepeat), Route::wire, Name::toggleRepeat, std::nullopt},
        {"next", YouTubeCommand::of(Kind::next), Route::wire, Name::next, std::nullopt},
        {"prev", YouTubeCommand::of(Kind::prev), Route::wire, Name::prev, std::nullopt},
        {"mute", YouTubeCommand::of(Kind::toggleMute), Route::wire, Name::toggleMute, std::nullopt},
        {"query state is a state request", YouTubeCommand::of(Kind::queryState), Route::requestState,
         Name::queryState, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto translation = YouTubeCommandPolicy::translate(c.command);
        EXPECT_EQ(translation.route, c.route) << c.label;
        // A translation that sends nothing makes no promise about its wire part, so that part is
        // left unchecked.
        if (c.route == Route::wire) {
            EXPECT_EQ(translation.wire.name, c.name) << c.label;
            EXPECT_EQ(translation.wire.params, c.params) << c.label;
        }
    }
}

// The form depends on the kind: a bare name without a value, a labelled number for seekToTime, an
// unlabelled one for setVolume, and quoted text for addresses. Whole numbers print without a
// decimal part, so 95 stays 95.
TEST(YouTubeCommandPolicy, LogFormNamesTheCaseAndItsValue)
{
    EXPECT_EQ(YouTubeCommandPolicy::text(YouTubeCommand::of(Kind::playWithoutFocus)), QStringLiteral("playWithoutFocus"));
    EXPECT_EQ(YouTubeCommandPolicy::text(YouTubeCommand::withNumber(Kind::seekToTime, 95)),
              QStringLiteral("seekToTime(seconds: 95)"));
    EXPECT_EQ(YouTubeCommandPolicy::text(YouTubeCommand::withNumber(Kind::setVolume, 0.5)),
              QStringLiteral("setVolume(0.5)"));
    EXPECT_EQ(YouTubeCommandPolicy::text(YouTubeCommand::withText(Kind::openURLWithoutFocus, QStringLiteral("u"))),
              QStringLiteral("openURLWithoutFocus(\"u\")"));
}

namespace {

// Joins the manual clock, the fake bridge and the controller. The bridge is built on the clock and
// the controller on the bridge, so the members must stay declared in this order; destruction then
// runs in reverse and the controller goes before the bridge it refers to.
class YouTubeControllerTest : public test::ManualClockTest {
protected:
    // Runs the awaited send and reports whether it has finished, and with what.
    struct Outcome {
        bool done = false;
        std::optional<YouTubeCommandAck> ack;
    };
    // Starts a send without waiting for it. A QCoro task begins at once, so the part up to the
    // first suspension has run when this returns; the rest continues as the test moves the clock.
    std::shared_ptr<Outcome> start(YouTubeCommand command, Clock::Duration timeout)
    {
        auto outcome = std::make_shared<Outcome>();
        // Everything is passed as a parameter because the coroutine frame keeps its parameters,
        // while captures would die with this temporary lambda. The shared pointer keeps the
        // outcome alive for whichever side finishes last.
        [](YouTubeController& c, YouTubeCommand cmd, Clock::Duration t,
           std::shared_ptr<Outcome> out) -> QCoro::Task<void> {
            out->ack = co_await c.sendAwaitAck(cmd, t);
            // Set after the acknowledgement is stored, so done without an ack means that the send
            // ended with none, not that it is still pending.
            out->done = true;
        }(controller, command, timeout, outcome);
        return outcome;
    }

    test::FakeYouTubeBridge bridge{clock};
    YouTubeController controller{bridge};
};

} // namespace

TEST_F(YouTubeControllerTest, AwaitedSendPassesTheCallersTimeoutAndReturnsTheAcknowledgement)
{
    bridge.openTab(test::FakeYouTubeBridge::watchURL(QStringLiteral("aaaaaaaaaaa")), false);
    const auto outcome = start(YouTubeCommand::of(Kind::play), std::chrono::milliseconds(2600));
    // The command has reached the bridge before the clock moves; what remains pending is the
    // reply, which the fake delivers within the 20 ms advanced below.
    ASSERT_EQ(bridge.sent().size(), 1u);
    EXPECT_EQ(bridge.sent()[0].timeout, std::chrono::milliseconds(2600));
    EXPECT_FALSE(outcome->done);
    advance(std::chrono::milliseconds(20));
    ASSERT_TRUE(outcome->done);
    ASSERT_TRUE(outcome->ack);
    EXPECT_TRUE(outcome->ack->ok);
    EXPECT_TRUE(outcome->ack->state->playing);
}

TEST_F(YouTubeControllerTest, AwaitedSendOfNothingOrAStateQueryAnswersNoneAtOnce)
{
    // The counter is compared with its starting value, so requests made during setup do not
    // matter. Two sends follow and the count rises by one: the query asks for state, the blank
    // address does not.
    const int requestsBefore = bridge.stateRequests();
    const auto blank = start(YouTubeCommand::withText(Kind::openURLWithoutFocus, QStringLiteral("   ")),
                             std::chrono::seconds(8));
    const auto query = start(YouTubeCommand::of(Kind::queryState), std::chrono::seconds(5));
    EXPECT_TRUE(blank->done);
    EXPECT_FALSE(blank->ack);
    EXPECT_TRUE(query->done);
    EXPECT_FALSE(query->ack);
    EXPECT_TRUE(bridge.sent().empty());
    EXPECT_EQ(bridge.stateRequests(), requestsBefore + 1);

    // The same rule holds for the plain send: the empty address leaves no trace, so the single
    // entry is the rate command. It carries no timeout, since no caller waits for an answer.
    controller.send(YouTubeCommand::withText(Kind::openURL, QString()));
    controller.send(YouTubeCommand::withNumber(Kind::setPlaybackRate, 8));
    ASSERT_EQ(bridge.sent().size(), 1u);
    EXPECT_EQ(bridge.sent()[0].name, Name::setPlaybackRate);
    EXPECT_FALSE(bridge.sent()[0].timeout);
}

TEST_F(YouTubeControllerTest, UnansweredCommandEndsWithNoneAfterTheTimeout)
{
    bridge.openTab(test::FakeYouTubeBridge::watchURL(QStringLiteral("aaaaaaaaaaa")), true);
    // The bridge accepts the command but never acknowledges it, which leaves the timeout as the
    // way for the send to finish.
    bridge.setScript([](const auto&) {
        test::FakeYouTubeBridge::Reaction r;
        r.acknowledge = false;
        return r;
    });
    const auto outcome = start(YouTubeCommand::of(Kind::pause), std::chrono::milliseconds(900));
    // Checks the boundary: still pending at 899 ms, finished with none at exactly 900 ms.
    advance(std::chrono::milliseconds(899));
    EXPECT_FALSE(outcome->done);
    advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->ack);
}

TEST_F(YouTubeControllerTest, NewSubscriberStartsFromTheCurrentStateAndEachFollowsEveryLaterOne)
{
    QObject first;
    std::vector<QString> seenByFirst;
    controller.subscribeToState(&first, [&](const YouTubeTabState& s) { seenByFirst.push_back(s.url); });
    EXPECT_TRUE(seenByFirst.empty()) << "no state yet: nothing is handed on";

    bridge.openTab(test::FakeYouTubeBridge::watchURL(QStringLiteral("aaaaaaaaaaa")), false);
    ASSERT_EQ(seenByFirst.size(), 1u);

    // Held by pointer so that this subscriber can be destroyed midway, while the list it filled
    // stays readable for the last check.
    auto second = std::make_unique<QObject>();
    std::vector<QString> seenBySecond;
    controller.subscribeToState(second.get(), [&](const YouTubeTabState& s) { seenBySecond.push_back(s.url); });
    ASSERT_EQ(seenBySecond.size(), 1u) << "the current state, at once";
    EXPECT_EQ(seenBySecond[0], seenByFirst[0]);

    bridge.report();
    EXPECT_EQ(seenByFirst.size(), 2u);
    EXPECT_EQ(seenBySecond.size(), 2u);

    // Destroying the context object ends its subscription, so its count stays at 2 through the
    // reopening below.
    second.reset();
    bridge.closeTab(); // an absent state is never passed on
    bridge.openTab(test::FakeYouTubeBridge::watchURL(QStringLiteral("bbbbbbbbbbb")), true);
    // Opening, report and reopening make three; the close in between adds nothing.
    EXPECT_EQ(seenByFirst.size(), 3u);
    EXPECT_EQ(seenByFirst.back(), test::FakeYouTubeBridge::watchURL(QStringLiteral("bbbbbbbbbbb")));
    EXPECT_EQ(seenBySecond.size(), 2u);
}
