/*
 * Checks how the MusicKit controller asks for access to music, publishes the outcome and looks up
 * whether the user may play the catalogue. Tests set the fake permissions and catalogue first and
 * then make the controller, since it takes its first status from them; they then wait on its
 * coroutines and compare status, change signals and log lines. A prompt that grants access leads
 * on to a subscription check, while access that is already settled does not. Logs, catalogue calls
 * and counters last for a whole test, so table loops clear the ones they compare. The last tests
 * hold back answers to see what happens while one is pending or once the controller is gone.
 */
#include "tests/sources/music/MusicKitControllerFixture.h"

#include <QCoroTask>

using namespace larkspin;
using namespace larkspin::test;

namespace {

using Status = MusicKitController::Status;

// Adds counters for the two change signals, so that tests can tell a value that was published
// again unchanged from one that really changed.
class MusicKitAccess : public MusicKitControllerFixture {
protected:
    // The controller, made with the permissions as they stand, counting its
    // change signals.
    MusicKitController& makeCounting()
    {
        // The signals are connected after the controller is built, so only changes from its
        // starting state are counted. The connections belong to the controller and end with it.
        MusicKitController& made = make();
        QObject::connect(&made, &MusicKitController::statusChanged, [this] { ++statusChanges; });
        QObject::connect(&made, &MusicKitController::canPlayCatalogContentChanged, [this] { ++canPlayChanges; });
        return made;
    }

    // Asks once, with access granted, so that the controller knows it may
    // play the catalogue; the counts and logs start afresh after it.
    void knowCanPlay()
    {
        // Needs a controller that is already made and a catalogue that still answers that playback
        // is allowed, so a test changes catalog.subscription only after this call.
        permissions.access = MusicAccessStatus::authorized;
        // A failed ASSERT leaves only this helper, not the test that called it, which would then
        // run on with the counts and logs uncleared.
        ASSERT_EQ(QCoro::waitFor(controller->refreshSubscription()), std::optional<bool>(true));
        logged.clear();
        catalog.calls.clear();
        statusChanges = 0;
        canPlayChanges = 0;
    }

    // Sets up one table case: the access the framework reports now and the one a prompt would lead
    // to. The request records are cleared as well, so each case can compare plain counts.
    void resetPermissions(MusicAccessStatus now, MusicAccessStatus afterPrompt)
    {
        permissions.access = now;
        permissions.accessAfterRequest = afterPrompt;
        permissions.accessRequests = 0;
        permissions.accessRequestedOnMainThread = false;
    }

    // Totals for the test, not for one controller: a loop that makes a new controller per case has
    // to zero them itself.
    int statusChanges = 0;
    int canPlayChanges = 0;
};

// For the traces, in the order the platform declares them.
const char* nameOf(MusicAccessStatus status)
{
    // Indexed by the enumerator's number, so the order here must follow the enum and a new
    // enumerator needs its name at the same place. A value past the fifth would read beyond the
    // array.
    constexpr const char* names[] = {"notDetermined", "denied", "restricted", "authorized", "unavailable"};
    return names[static_cast<int>(status)];
}

} // namespace

// Settled access is answered as it stands: the framework is read again and
// published, but nobody is asked, nothing is logged and the subscription is
// not looked at. The platform without a music framework reads as restricted.
TEST_F(MusicKitAccess, SettledAccessAnswersAtOnceWithoutPromptOrLog)
{
    struct Case {
        MusicAccessStatus platform;
        Status published;
        bool answer;
    };
    const Case cases[] = {
        {MusicAccessStatus::denied, Status::denied, false},
        {MusicAccessStatus::restricted, Status::restricted, false},
        {MusicAccessStatus::unavailable, Status::restricted, false},
        {MusicAccessStatus::authorized, Status::authorized, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.platform));
        // The controller starts undetermined so that the later change is seen as exactly one
        // signal. The prompt is set to grant access, so a prompt shown by mistake would turn the
        // refused cases into true.
        resetPermissions(MusicAccessStatus::notDetermined, MusicAccessStatus::authorized);
        catalog.calls.clear();
        logged.clear();
        componentLogged.clear();
        statusChanges = 0;
        MusicKitController& music = makeCounting();
        // The user settled it in the system's settings since the controller
        // was made.
        permissions.access = c.platform;

        EXPECT_EQ(QCoro::waitFor(music.requestAuthorization(QStringLiteral("quick-search"))), c.answer);
        // The second call reads the same access again and must publish nothing new, which is why
        // one status change is expected for two calls.
        EXPECT_EQ(QCoro::waitFor(music.ensureAuthorized()), c.answer);

        EXPECT_EQ(music.status(), c.published);
        // The value read through Qt's property system has to match the getter, as bindings see
        // only the property.
        EXPECT_EQ(music.property("status").value<Status>(), c.published);
        EXPECT_EQ(statusChanges, 1);
        EXPECT_EQ(permissions.accessRequests.load(), 0);
        EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
        EXPECT_TRUE(componentLogged.isEmpty());
        EXPECT_EQ(catalog.count(QStringLiteral("subscription")), 0);
        // Even the authorized case leaves this empty: finding access already granted does not
        // start a subscription check, only a granted prompt or an explicit refresh does.
        EXPECT_FALSE(music.canPlayCatalogContent().has_value());
    }
}

TEST_F(MusicKitAccess, GrantedThroughThePromptPublishesLogsAndChecksTheSubscriptionOnce)
{
    permissions.access = MusicAccessStatus::notDetermined;
    permissions.accessAfterRequest = MusicAccessStatus::authorized;
    catalog.subscription = MusicSubscription{.canPlayCatalogContent = true, .canBecomeSubscriber = false};
    MusicKitController& music = makeCounting();
    EXPECT_EQ(music.status(), Status::notDetermined);
    // Not known yet shows as an invalid QVariant, which bindings can tell apart from a known
    // false.
    EXPECT_FALSE(music.property("canPlayCatalogContent").isValid());

    EXPECT_TRUE(QCoro::waitFor(music.requestAuthorization(QStringLiteral("playlist-pane-search"))));

    EXPECT_EQ(permissions.accessRequests.load(), 1);
    // The request has to run off the main thread, so a prompt that waits for the user does not
    // block the interface.
    EXPECT_FALSE(permissions.accessRequestedOnMainThread.load());
    EXPECT_EQ(music.status(), Status::authorized);
    EXPECT_EQ(statusChanges, 1);
    // The check is finished by the time the request answers, so the caller can read
    // canPlayCatalogContent straight away.
    EXPECT_EQ(catalog.count(QStringLiteral("subscription")), 1);
    EXPECT_EQ(music.canPlayCatalogContent(), std::optional<bool>(true));
    EXPECT_EQ(music.property("canPlayCatalogContent"), QVariant(true));
    EXPECT_EQ(canPlayChanges, 1);
    // The whole list is compared, so the order counts as well: request, result, then subscription.
    // The reason given by the caller appears in the first two lines only.
    EXPECT_EQ(logged, (QStringList{
                          QStringLiteral("music: musickit authorisation requested reason=playlist-pane-search"),
                          QStringLiteral("music: musickit authorisation result=authorized reason=playlist-pane-search"),
                          QStringLiteral("music: musickit subscription canPlayCatalogContent=true canBecomeSubscriber=false"),
                      }));
    EXPECT_EQ(componentLogged, QStringList{QStringLiteral("MusicKit authorization: authorized")});

    // Settled now: a second ask goes nowhere.
    logged.clear();
    // A different reason makes no difference; the settled status alone decides that no prompt is
    // shown and nothing is logged.
    EXPECT_TRUE(QCoro::waitFor(music.requestAuthorization(QStringLiteral("quick-search"))));
    EXPECT_EQ(permissions.accessRequests.load(), 1);
    EXPECT_EQ(catalog.count(QStringLiteral("subscription")), 1);
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(MusicKitAccess, RefusedPromptAnswersFalseWithoutSubscriptionCheck)
{
    // The log carries the name of the published status, not the platform's: unavailable is written
    // as "restricted". A prompt closed without a choice answers false yet leaves the status
    // undetermined.
    struct Case {
        MusicAccessStatus answer;
        Status published;
        const char* raw;
    };
    const Case cases[] = {
        {MusicAccessStatus::denied, Status::denied, "denied"},
        {MusicAccessStatus::restricted, Status::restricted, "restricted"},
        {MusicAccessStatus::unavailable, Status::restricted, "restricted"},
        // The user closed the prompt without choosing.
        {MusicAccessStatus::notDetermined, Status::notDetermined, "notDetermined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.answer));
        resetPermissions(MusicAccessStatus::notDetermined, c.answer);
        catalog.calls.clear();
        logged.clear();
        componentLogged.clear();
        MusicKitController& music = make();

        EXPECT_FALSE(QCoro::waitFor(music.requestAuthorization(QStringLiteral("quick-search"))));

        EXPECT_EQ(permissions.accessRequests.load(), 1);
        EXPECT_EQ(music.status(), c.published);
        // Only a grant is followed by a subscription check; a refusal ends with the two log lines
        // below.
        EXPECT_EQ(catalog.count(QStringLiteral("subscription")), 0);
        const QString raw = QString::fromLatin1(c.raw);
        EXPECT_EQ(logged, (QStringList{
                              QStringLiteral("music: musickit authorisation requested reason=quick-search"),
                              QStringLiteral("music: musickit authorisation result=") + raw
                                  + QStringLiteral(" reason=quick-search"),
                          }));
        EXPECT_EQ(componentLogged, QStringList{QStringLiteral("MusicKit authorization: ") + raw});
    }
}

// Only an undetermined status prompts, under the reason "unspecified".
TEST_F(MusicKitAccess, EnsureAuthorizedPromptsOnlyWhileUndetermined)
{
    // In the settled rows the prompt's outcome is the opposite of the current access where it
    // matters, so a needless prompt would flip the answer: authorized with a prompt that denies
    // must still give true, denied with one that grants must still give false.
    struct Case {
        MusicAccessStatus platform;
        MusicAccessStatus afterPrompt;
        bool answer;
        int prompts;
    };
    const Case cases[] = {
        {MusicAccessStatus::notDetermined, MusicAccessStatus::authorized, true, 1},
        {MusicAccessStatus::notDetermined, MusicAccessStatus::denied, false, 1},
        {MusicAccessStatus::authorized, MusicAccessStatus::denied, true, 0},
        {MusicAccessStatus::denied, MusicAccessStatus::authorized, false, 0},
        {MusicAccessStatus::restricted, MusicAccessStatus::authorized, false, 0},
        {MusicAccessStatus::unavailable, MusicAccessStatus::authorized, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.platform)) + " then " + nameOf(c.afterPrompt));
        resetPermissions(c.platform, c.afterPrompt);
        logged.clear();
        MusicKitController& music = make();

        EXPECT_EQ(QCoro::waitFor(music.ensureAuthorized()), c.answer);

        EXPECT_EQ(permissions.accessRequests.load(), c.prompts);
        if (c.prompts > 0) {
            // At least two, not exactly two, because a granted prompt also logs its subscription
            // check. The assertion also guards the access to the second entry below.
            ASSERT_GE(logged.size(), 2);
            EXPECT_EQ(logged.first(), QStringLiteral("music: musickit authorisation requested reason=unspecified"));
            EXPECT_TRUE(logged.at(1).endsWith(QStringLiteral(" reason=unspecified")));
        } else {
            EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
        }
    }
}

TEST_F(MusicKitAccess, SuccessfulSubscriptionChecksPublishAndLogBothFlags)
{
    // Both flags are logged but only canPlayCatalogContent is published. The last two rows differ
    // just in canBecomeSubscriber, so the third check writes its line without a change signal.
    struct Case {
        MusicSubscription subscription;
        const char* line;
    };
    const Case cases[] = {
        {{true, false}, "music: musickit subscription canPlayCatalogContent=true canBecomeSubscriber=false"},
        {{false, true}, "music: musickit subscription canPlayCatalogContent=false canBecomeSubscriber=true"},
        {{false, false}, "music: musickit subscription canPlayCatalogContent=false canBecomeSubscriber=false"},
    };
    permissions.access = MusicAccessStatus::authorized;
    // One controller serves all three cases, because the signal count at the end depends on what
    // each answer follows.
    MusicKitController& music = makeCounting();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        catalog.subscription = c.subscription;
        logged.clear();

        EXPECT_EQ(QCoro::waitFor(music.refreshSubscription()), std::optional<bool>(c.subscription.canPlayCatalogContent));
        EXPECT_EQ(music.canPlayCatalogContent(), std::optional<bool>(c.subscription.canPlayCatalogContent));
        EXPECT_EQ(logged, QStringList{QString::fromLatin1(c.line)});
    }
    // absent → true, true → false; the third answer changed nothing.
    EXPECT_EQ(canPlayChanges, 2);
}

TEST_F(MusicKitAccess, SubscriptionWithoutAccessAnswersNoneAndKeepsTheKnownValue)
{
    permissions.access = MusicAccessStatus::authorized;
    // The reference is not needed here, as the fixture keeps the controller in its own member.
    makeCounting();
    knowCanPlay();
    // Restricted and unavailable stand next to each other on purpose for the count below:
    // authorized to denied, to restricted, no change, to undetermined makes three. Another order
    // could give four.
    for (const MusicAccessStatus lost : {MusicAccessStatus::denied, MusicAccessStatus::restricted,
                                         MusicAccessStatus::unavailable, MusicAccessStatus::notDetermined}) {
        SCOPED_TRACE(nameOf(lost));
        permissions.access = lost;

        // Access is read before the catalogue is asked. Without it the refresh answers none and
        // updates the status, but undetermined access does not bring up a prompt here.
        EXPECT_EQ(QCoro::waitFor(controller->refreshSubscription()), std::nullopt);

        EXPECT_EQ(controller->status(), MusicKitController::fromPlatform(lost));
        // Losing access says nothing about the subscription, so the last known answer stays,
        // unlike after a failed check.
        EXPECT_EQ(controller->canPlayCatalogContent(), std::optional<bool>(true));
        EXPECT_EQ(catalog.count(QStringLiteral("subscription")), 0);
        EXPECT_TRUE(logged.isEmpty());
    }
    EXPECT_EQ(canPlayChanges, 0);
    // Restricted and unavailable read alike.
    EXPECT_EQ(statusChanges, 3);
}

TEST_F(MusicKitAccess, FailedSubscriptionCheckForgetsTheKnownValue)
{
    permissions.access = MusicAccessStatus::authorized;
    makeCounting();
    knowCanPlay();
    // Set after knowCanPlay(), which needs a successful answer to get the value that is to be
    // forgotten.
    catalog.subscription = tl::unexpected(MusicCatalogError::loading(QStringLiteral("The network connection was lost.")));

    EXPECT_EQ(QCoro::waitFor(controller->refreshSubscription()), std::nullopt);

    EXPECT_EQ(controller->canPlayCatalogContent(), std::nullopt);
    EXPECT_FALSE(controller->property("canPlayCatalogContent").isValid());
    // Going from true to absent is a change too and must be signalled, or bindings would keep
    // showing the old value.
    EXPECT_EQ(canPlayChanges, 1);
    EXPECT_EQ(logged, QStringList{QStringLiteral(
                          "music: musickit subscription check failed detail=The network connection was lost.")});
}

// While the prompt is up, the main thread runs on: nothing is answered or
// published yet, and a second ask made meanwhile asks the framework too.
TEST_F(MusicKitAccess, PromptLeavesTheMainThreadFreeAndASecondAskAsksAgain)
{
    permissions.access = MusicAccessStatus::notDetermined;
    permissions.accessAfterRequest = MusicAccessStatus::authorized;
    // Has to come before the requests, so that both are still waiting when the checks below run.
    permissions.holdAccessRequests();
    MusicKitController& music = makeCounting();

    QCoro::Task<bool> first = music.requestAuthorization(QStringLiteral("quick-search"));
    // QCoro tasks start running when called, not when awaited, so both requests are already under
    // way here and have logged their first line.
    QCoro::Task<bool> second = music.requestAuthorization(QStringLiteral("playlist-pane-search"));
    bool timerRan = false;
    const Clock::TimerHandle timer = clock.after(std::chrono::seconds(1), [&] { timerRan = true; });
    clock.advance(std::chrono::seconds(1));
    // Gives an answer the chance to arrive. Without this turn of the event loop the two tasks
    // would look unfinished whether or not the hold worked.
    QCoreApplication::processEvents();

    EXPECT_TRUE(timerRan);
    EXPECT_FALSE(first.isReady());
    EXPECT_FALSE(second.isReady());
    EXPECT_EQ(music.status(), Status::notDetermined);
    EXPECT_EQ(statusChanges, 0);
    EXPECT_EQ(logged, (QStringList{
                          QStringLiteral("music: musickit authorisation requested reason=quick-search"),
                          QStringLiteral("music: musickit authorisation requested reason=playlist-pane-search"),
                      }));

    // Must come before the waits below: each of them runs the event loop until its task ends,
    // which it cannot do while the requests are held.
    permissions.releaseAccessRequests();
    EXPECT_TRUE(QCoro::waitFor(std::move(first)));
    EXPECT_TRUE(QCoro::waitFor(std::move(second)));
    EXPECT_EQ(permissions.accessRequests.load(), 2);
    EXPECT_FALSE(permissions.accessRequestedOnMainThread.load());
    EXPECT_EQ(music.status(), Status::authorized);
    // Both answers say authorized, but only the first one to arrive changes the status.
    EXPECT_EQ(statusChanges, 1);
}

// The answer of a prompt that outlived the controller goes nowhere.
TEST_F(MusicKitAccess, AnswerArrivingAfterTheControllerIsGoneIsDropped)
{
    permissions.access = MusicAccessStatus::notDetermined;
    permissions.accessAfterRequest = MusicAccessStatus::authorized;
    make();

    // Runs up to the point where it waits for the prompt. No event is processed before the
    // controller is destroyed, so the answer cannot slip in first.
    QCoro::Task<bool> asked = controller->requestAuthorization(QStringLiteral("quick-search"));
    // The prompt was shown; the answer reaches the main thread only on a
    // later turn, after the controller is gone.
    controller.reset();
    // Read straight after the reset with no further wait, so the request must have run by the time
    // the controller is gone.
    EXPECT_EQ(permissions.accessRequests.load(), 1);

    // The task outlives its controller and still has to finish, or its caller would wait forever.
    // It answers false even though the prompt granted access, because there was no controller left
    // to take the answer.
    EXPECT_FALSE(QCoro::waitFor(std::move(asked)));
    // Only the request line, written while the controller lived; the result line is missing from
    // both logs.
    EXPECT_EQ(logged, QStringList{QStringLiteral("music: musickit authorisation requested reason=quick-search")});
    EXPECT_TRUE(componentLogged.isEmpty());
    EXPECT_EQ(catalog.count(QStringLiteral("subscription")), 0);
}

// A subscription answer that outlives the controller is dropped the same way.
TEST_F(MusicKitAccess, SubscriptionAnswerAfterTheControllerIsGoneIsDropped)
{
    permissions.access = MusicAccessStatus::notDetermined;
    permissions.accessAfterRequest = MusicAccessStatus::authorized;
    // A closed gate keeps the subscription check waiting, which gives the test a moment between
    // the granted prompt and the catalogue's answer.
    catalog.subscriptionGate.closed = true;
    make();

    QCoro::Task<bool> asked = controller->requestAuthorization(QStringLiteral("quick-search"));
    // Granted: the controller goes while the subscription check runs.
    // (The prompt's answer comes back from its queue as a posted event.)
    for (int turn = 0; turn < 100 && catalog.subscriptionGate.waiting == 0; ++turn) {
        // Sleeps until an event comes in, so the limit of 100 turns counts rounds of events and
        // not time.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Makes sure that the check really is under way; otherwise the reset would repeat the case of
    // the test before.
    ASSERT_EQ(catalog.subscriptionGate.waiting, 1);
    controller.reset();
    // Opened only after the reset, so that the catalogue's answer finds no controller.
    catalog.subscriptionGate.open();

    // Access was granted all the same.
    EXPECT_TRUE(QCoro::waitFor(std::move(asked)));
    // Request and result were logged before the controller went. A third line would mean that the
    // late subscription answer had still been handled.
    EXPECT_EQ(logged.size(), 2) << logged.join(u'\n').toStdString();
}
