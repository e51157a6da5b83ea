// The portal's global shortcuts against a stand-in of the portal's
// GlobalShortcuts frontend on a private session bus: the app's shortcuts
// are bound in one session with their descriptions and preferred triggers,
// Activated fires the action (from the portal and for this session only),
// a shortcut the desktop leaves out is lost, and a restart of the portal
// or a change of the set binds everything again in a new session.
#include "platform/linux/PortalHotKeyRegistrar.h"
#include "platform/linux/PortalHandlePolicy.h"
#include "platform/linux/PortalRequest.h"

#include "core/async/NextTurn.h"
#include "tests/platform/StandInBusObject.h"

#include <QCoreApplication>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QPair>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::spinUntil;
using PortalShortcutList = QList<QPair<QString, QVariantMap>>;

// The numbers registerHotKey takes. The triggers the tests expect show how they are read: 0x1800
// gives CTRL+ALT, 49 gives space, 46 gives m and 15 gives r.
constexpr int controlOption = 0x1800;
constexpr int spaceKey = 49;
constexpr int mKey = 46;
constexpr int rKey = 15;

// One shortcut as the app asked the portal to bind it.
struct Asked {
    QString id;
    QString description;
    QString preferredTrigger;
    // Compares member by member, so a wrong description or trigger fails a test just as a wrong id
    // does.
    bool operator==(const Asked&) const = default;
};

// The portal frontend's GlobalShortcuts: CreateSession and BindShortcuts
// answer through request objects on the next turn, as a portal that asks
// the user would. `answerBind` says what the desktop bound: by default
// everything asked, each described as "Bound " + its preferred trigger.
class StandInShortcutsPortal {
public:
    // An unset `bound` and an empty one differ: unset sends no "shortcuts" entry at all, empty
    // sends a list that names nothing.
    struct BindAnswer {
        uint code = PortalResponse::done;
        // id → trigger description; nothing leaves the list out of the answer.
        std::optional<QList<std::pair<QString, QString>>> bound;
    };

    explicit StandInShortcutsPortal(test::StandInBus& bus)
        : bus_(bus),
          object_(*bus.service, QString::fromLatin1(DesktopPortal::path),
                  QString::fromLatin1(PortalHotKeyRegistrar::interface))
    {
    }

    // Scripts the methods, exports the object and takes the portal's name. The bind handler looks
    // at answerBind on each call, so a test may set or change it after serving.
    bool serve(unsigned version)
    {
        // A property read returns a variant on the bus, so the number is wrapped in QDBusVariant;
        // sent bare, the reply would have another signature.
        object_.methods[QStringLiteral("Get")] = [version](const QDBusMessage& call) {
            return call.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(version))));
        };
        object_.methods[QStringLiteral("CreateSession")] = [this](const QDBusMessage& call) {
            const QVariantMap options = qdbus_cast<QVariantMap>(call.arguments().value(0));
            // The path is worked out from the caller's bus name and its token, so a caller :1.42
            // with token larkspin_session1 gets a path ending in session/1_42/larkspin_session1.
            const QString session = PortalHandlePolicy::sessionPath(
                call.service(), options.value(QStringLiteral("session_handle_token")).toString());
            // Recorded when the call comes in, before the app has its Response. For a moment
            // sessions.last() is ahead of the registrar's sessionPath(), which is why tests wait
            // until the two are equal.
            sessions.append(session);
            return answerLater(call, options, PortalResponse::done,
                               {{QStringLiteral("session_handle"), QVariant::fromValue(QDBusObjectPath(session))}});
        };
        object_.methods[QStringLiteral("BindShortcuts")] = [this](const QDBusMessage& call) {
            // The app's side of the call carries the session as argument 0, the shortcuts as 1 and
            // the options as 3.
            const auto shortcuts = qdbus_cast<PortalShortcutList>(call.arguments().value(1));
            QList<Asked> asked;
            for (const auto& [id, details] : shortcuts) {
                asked.append({id, details.value(QStringLiteral("description")).toString(),
                              details.value(QStringLiteral("preferred_trigger")).toString()});
            }
            // Recorded before the answer is chosen, so a bind the desktop declines is counted too.
            binds.append(asked);
            boundSessions.append(call.arguments().value(0).value<QDBusObjectPath>().path());
            BindAnswer answer = answerBind ? answerBind(asked) : BindAnswer{};
            if (!answerBind) {
                // Without a script everything asked is bound in the order asked, CTRL+ALT+m
                // becoming "Bound CTRL+ALT+m".
                answer.bound.emplace();
                for (const Asked& a : asked) {
                    answer.bound->append({a.id, QStringLiteral("Bound ") + a.preferredTrigger});
                }
            }
            QVariantMap results;
            if (answer.bound) {
                results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(list(*answer.bound)));
            }
            if (answer.bound) {
                // A later ListShortcuts repeats what this bind granted. A bind answered without a
                // list leaves listAnswer as the test set it.
                listAnswer = *answer.bound;
            }
            const QVariantMap options = qdbus_cast<QVariantMap>(call.arguments().value(3));
            return answerLater(call, options, answer.code, results);
        };
        object_.methods[QStringLiteral("ListShortcuts")] = [this](const QDBusMessage& call) {
            ++lists;
            // ListShortcuts takes only the session and the options, so the options are argument 1
            // here, not 3.
            const QVariantMap options = qdbus_cast<QVariantMap>(call.arguments().value(1));
            return answerLater(call, options, PortalResponse::done,
                               {{QStringLiteral("shortcuts"), QVariant::fromValue(list(listAnswer))}});
        };
        // The name is taken last: a registrar that sees the portal appear may call at once, and by
        // then every method is scripted and exported.
        return object_.serve() && bus_.service->registerService(QString::fromLatin1(DesktopPortal::service));
    }

    // A signal of the interface, by default from the portal itself.
    bool send(const QString& name, const QVariantList& arguments, QDBusConnection* from = nullptr)
    {
        return object_.emitSignal(name, arguments, from);
    }

    // Deactivated carries the same four arguments as Activated, so `signal` lets one helper send
    // both. `from` sends it over another connection, to play a sender that is not the portal.
    bool activate(const QString& session, const QString& id, QDBusConnection* from = nullptr,
                  const QString& signal = QStringLiteral("Activated"))
    {
        return send(signal, {QVariant::fromValue(QDBusObjectPath(session)), id, QVariant::fromValue(qulonglong(1)),
                             QVariantMap()},
                    from);
    }

    // The session's Closed comes from the session's own path, while object_ sits at the portal's
    // path, so the signal is built by hand here rather than sent through send().
    bool closeSession(const QString& session)
    {
        QDBusMessage closed = QDBusMessage::createSignal(session, QString::fromLatin1(DesktopPortal::sessionInterface),
                                                         QStringLiteral("Closed"));
        // The signal carries one map of details, sent empty.
        closed << QVariantMap();
        return test::sendThroughBus(*bus_.service, closed);
    }

    // Builds the portal's list from pairs of id and trigger. The id doubles as the description,
    // since the tests read back only the trigger.
    static PortalShortcutList list(const QList<std::pair<QString, QString>>& bound)
    {
        PortalShortcutList shortcuts;
        for (const auto& [id, trigger] : bound) {
            shortcuts.append({id, QVariantMap{{QStringLiteral("description"), id},
                                              {QStringLiteral("trigger_description"), trigger}}});
        }
        return shortcuts;
    }

    std::function<BindAnswer(const QList<Asked>&)> answerBind;
    QStringList sessions;
    QStringList boundSessions;
    QList<QList<Asked>> binds;
    QList<std::pair<QString, QString>> listAnswer;
    int lists = 0;

private:
    // Replies with the request's path now and sends the Response from that path on the next turn,
    // after the handler has returned its reply. The path follows from the caller's name and
    // handle_token, so the app can work it out and listen there before it calls.
    QDBusMessage answerLater(const QDBusMessage& call, const QVariantMap& options, uint code,
                             const QVariantMap& results)
    {
        const QString request =
            PortalHandlePolicy::requestPath(call.service(), options.value(QStringLiteral("handle_token")).toString());
        // The lambda runs after this call has returned, so it copies the path, code and results.
        // The connection is only pointed to and must still exist on the next turn.
        QDBusConnection* service = bus_.service.get();
        onNextTurn(QCoreApplication::instance(), [service, request, code, results] {
            QDBusMessage response = QDBusMessage::createSignal(
                request, QString::fromLatin1(DesktopPortal::requestInterface), QStringLiteral("Response"));
            response << code << results;
            service->send(response);
        });
        return call.createReply(QVariant::fromValue(QDBusObjectPath(request)));
    }

    // Held by reference, so the bus has to outlive the portal; the fixture declares it first for
    // that reason of order.
    test::StandInBus& bus_;
    test::StandInBusObject object_;
};

// Each test has a private bus and a portal object on it, but the portal's name stays free until
// the test calls serve(). That lets a test begin with no portal at all.
class PortalHotKeyRegistrarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both the pair and the list must be known to Qt before shortcuts can be read from a call
        // or put into an answer.
        qDBusRegisterMetaType<QPair<QString, QVariantMap>>();
        qDBusRegisterMetaType<PortalShortcutList>();
        const QString failed = bus_.start();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        portal_ = std::make_unique<StandInShortcutsPortal>(bus_);
    }

    // Makes a registrar that knows three actions but has asked for none: registerHotKey is what
    // leads to a session and a bind. Version 1 is passed straight in, so the portal's version is
    // not read here.
    std::unique_ptr<PortalHotKeyRegistrar> makeRegistrar()
    {
        auto registrar = std::make_unique<PortalHotKeyRegistrar>(*bus_.app, 1);
        registrar->describeHotKey(1, QStringLiteral("playPause"), QStringLiteral("Play / Pause"));
        registrar->describeHotKey(7, QStringLiteral("togglePanel"), QStringLiteral("Show / Hide Player"));
        // No test registers this one; it is described only so that an activation of it can be
        // shown to do nothing.
        registrar->describeHotKey(4, QStringLiteral("repeatSong"), QStringLiteral("Repeat Song"));
        // The registrar is also the context object, so both connections end with it. The lists
        // belong to the fixture and keep filling if a test makes a second registrar.
        QObject::connect(registrar.get(), &HotKeyRegistrar::pressed, registrar.get(),
                         [this](std::uint32_t id) { pressed_.append(id); });
        QObject::connect(registrar.get(), &HotKeyRegistrar::lost, registrar.get(),
                         [this](std::uint32_t id, int status) { lost_.append({id, status}); });
        return registrar;
    }

    test::StandInBus bus_{QStringLiteral("shortcuts-portal")};
    // Made once the bus runs.
    std::unique_ptr<StandInShortcutsPortal> portal_;
    // Ids in the order they fired, so a test can check the order and the number of presses
    // together.
    QList<std::uint32_t> pressed_;
    QList<std::pair<std::uint32_t, int>> lost_;
};

TEST_F(PortalHotKeyRegistrarTest, BindsTheSetInOneSessionAndActivatedFromThePortalFiresTheAction)
{
    ASSERT_TRUE(portal_->serve(1));
    auto registrar = makeRegistrar();
    // ok comes back before the desktop has been asked. The registrations made in one go are
    // gathered into a single bind, which the count of binds below confirms.
    EXPECT_EQ(registrar->registerHotKey(1, spaceKey, controlOption), HotKeyRegistrar::ok);
    EXPECT_EQ(registrar->registerHotKey(7, mKey, controlOption), HotKeyRegistrar::ok);
    ASSERT_TRUE(spinUntil([&] { return !registrar->boundTrigger(7).isEmpty(); }));

    ASSERT_EQ(portal_->sessions.size(), 1);
    EXPECT_EQ(registrar->sessionPath(), portal_->sessions.first());
    ASSERT_EQ(portal_->binds.size(), 1) << "one bind for the whole run of registrations";
    EXPECT_EQ(portal_->boundSessions.first(), portal_->sessions.first());
    EXPECT_EQ(portal_->binds.first(), (QList<Asked>{{"playPause", "Play / Pause", "CTRL+ALT+space"},
                                                   {"togglePanel", "Show / Hide Player", "CTRL+ALT+m"}}));
    EXPECT_EQ(registrar->boundTrigger(1), QStringLiteral("Bound CTRL+ALT+space"));
    EXPECT_TRUE(lost_.isEmpty());

    const QString session = registrar->sessionPath();
    // Another sender, another session, an id nobody bound: none of them
    // fires; the bus keeps their order, so the portal's own comes last.
    ASSERT_TRUE(portal_->activate(session, QStringLiteral("playPause"), bus_.impostor.get()));
    // The added x makes a path that no session has.
    ASSERT_TRUE(portal_->activate(session + QStringLiteral("x"), QStringLiteral("playPause")));
    // repeatSong is described but was not registered, so it is not part of the bound set.
    ASSERT_TRUE(portal_->activate(session, QStringLiteral("repeatSong")));
    ASSERT_TRUE(portal_->activate(session, QStringLiteral("togglePanel")));
    ASSERT_TRUE(spinUntil([&] { return !pressed_.isEmpty(); }));
    EXPECT_EQ(pressed_, (QList<std::uint32_t>{7}));

    // Held down, the desktop may activate again: one press until released.
    ASSERT_TRUE(portal_->activate(session, QStringLiteral("togglePanel")));
    ASSERT_TRUE(portal_->activate(session, QStringLiteral("togglePanel"), nullptr, QStringLiteral("Deactivated")));
    // playPause serves as a marker: signals arrive in order, so a 1 directly after the first 7
    // shows that the repeated activation before it added nothing.
    ASSERT_TRUE(portal_->activate(session, QStringLiteral("playPause")));
    ASSERT_TRUE(spinUntil([&] { return pressed_.size() >= 2; }));
    // The Deactivated above ended the hold, so togglePanel counts again and the list becomes 7, 1,
    // 7.
    ASSERT_TRUE(portal_->activate(session, QStringLiteral("togglePanel")));
    ASSERT_TRUE(spinUntil([&] { return pressed_.size() >= 3; }));
    EXPECT_EQ(pressed_, (QList<std::uint32_t>{7, 1, 7}));
}

// The desktop left one out, or the user declined the whole set: what it did
// not bind is lost as refused, and asking for the same chord again answers
// at once rather than making the desktop ask again; other keys are a new wish.
TEST_F(PortalHotKeyRegistrarTest, WhatTheDesktopDidNotBindIsLostAndTheSameChordIsNotAskedAgain)
{
    // What the desktop answers to the bind, and the hot keys that must then be reported lost, in
    // this order.
    struct Case {
        const char* name;
        StandInShortcutsPortal::BindAnswer answer;
        QList<std::pair<std::uint32_t, int>> lost;
    };
    // In the first case the list names only playPause, so 7 is lost and 1 stays bound. In the
    // second the code is cancelled and there is no list, so 1 and 7 are both lost.
    const Case cases[] = {
        {"left out", {PortalResponse::done, QList<std::pair<QString, QString>>{{"playPause", "Ctrl+Alt+Space"}}},
         {{7, HotKeyRegistrar::refusedByDesktop}}},
        {"declined", {PortalResponse::cancelled, std::nullopt},
         {{1, HotKeyRegistrar::refusedByDesktop}, {7, HotKeyRegistrar::refusedByDesktop}}},
    };
    ASSERT_TRUE(portal_->serve(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The portal is shared by the cases while each has its own registrar. Binds left from the
        // case before would upset the count of 2 below, and old losses would end the wait too
        // early.
        portal_->binds.clear();
        lost_.clear();
        portal_->answerBind = [&c](const QList<Asked>&) { return c.answer; };
        auto registrar = makeRegistrar();
        registrar->registerHotKey(1, spaceKey, controlOption);
        registrar->registerHotKey(7, mKey, controlOption);
        ASSERT_TRUE(spinUntil([&] { return lost_.size() == c.lost.size(); }));
        EXPECT_EQ(lost_, c.lost);

        // Refused in the return value itself, with no wait: the registrar remembers the chord the
        // desktop turned down for this action.
        EXPECT_EQ(registrar->registerHotKey(7, mKey, controlOption), HotKeyRegistrar::refusedByDesktop);
        // The same action with another key is not held back by that refusal.
        EXPECT_EQ(registrar->registerHotKey(7, rKey, controlOption), HotKeyRegistrar::ok);
        // One bind for the first pair of chords and one for the new chord.
        ASSERT_TRUE(spinUntil([&] { return portal_->binds.size() == 2; }));
        // Looks only at the last entry, so the check does not depend on whether playPause is asked
        // along with it.
        EXPECT_EQ(portal_->binds.last().last(), (Asked{"togglePanel", "Show / Hide Player", "CTRL+ALT+r"}));
    }
}

// A portal whose bind answer carries no list is asked for the list, and
// what the list leaves out is lost.
TEST_F(PortalHotKeyRegistrarTest, ABindAnswerWithoutTheListIsFollowedByListShortcuts)
{
    ASSERT_TRUE(portal_->serve(1));
    // Set before the bind and left alone by it, since the scripted answer below names no list.
    portal_->listAnswer = {{QStringLiteral("togglePanel"), QStringLiteral("Meta+M")}};
    portal_->answerBind = [](const QList<Asked>&) {
        return StandInShortcutsPortal::BindAnswer{PortalResponse::done, std::nullopt};
    };
    auto registrar = makeRegistrar();
    registrar->registerHotKey(1, spaceKey, controlOption);
    registrar->registerHotKey(7, mKey, controlOption);
    ASSERT_TRUE(spinUntil([&] { return !lost_.isEmpty(); }));
    // A single query is enough for the whole set.
    EXPECT_EQ(portal_->lists, 1);
    // The trigger is the desktop's text from the list, Meta+M, and not the CTRL+ALT+m that was
    // asked for.
    EXPECT_EQ(registrar->boundTrigger(7), QStringLiteral("Meta+M"));
    // playPause was asked for but is missing from the list, so hot key 1 is reported as refused.
    EXPECT_EQ(lost_, (QList<std::pair<std::uint32_t, int>>{{1, HotKeyRegistrar::refusedByDesktop}}));
}

TEST_F(PortalHotKeyRegistrarTest, ARestartOfThePortalBindsAgainInANewSession)
{
    ASSERT_TRUE(portal_->serve(1));
    auto registrar = makeRegistrar();
    registrar->registerHotKey(7, mKey, controlOption);
    ASSERT_TRUE(spinUntil([&] { return !registrar->boundTrigger(7).isEmpty(); }));
    // Kept to compare with the session after the restart, and to send an activation for the old
    // one.
    const QString first = registrar->sessionPath();

    const QString name = QString::fromLatin1(DesktopPortal::service);
    ASSERT_TRUE(bus_.service->unregisterService(name));
    ASSERT_TRUE(bus_.service->registerService(name));
    // The bind is recorded before the app has its answers, so the wait covers the registrar's
    // session path too.
    ASSERT_TRUE(spinUntil(
        [&] { return portal_->binds.size() == 2 && registrar->sessionPath() == portal_->sessions.last(); }));
    EXPECT_EQ(portal_->sessions.size(), 2);
    EXPECT_NE(registrar->sessionPath(), first);
    // Same ids, descriptions and triggers in the same order: the registrar asks again from what it
    // remembers, without being told.
    EXPECT_EQ(portal_->binds.last(), portal_->binds.first());
    EXPECT_TRUE(lost_.isEmpty()) << "a restart loses nothing";

    // The old session is gone with the old portal: only the new one fires.
    ASSERT_TRUE(portal_->activate(first, QStringLiteral("togglePanel")));
    ASSERT_TRUE(portal_->activate(registrar->sessionPath(), QStringLiteral("togglePanel")));
    ASSERT_TRUE(spinUntil([&] { return !pressed_.isEmpty(); }));
    EXPECT_EQ(pressed_, (QList<std::uint32_t>{7}));
}

TEST_F(PortalHotKeyRegistrarTest, ChangingTheSetClosesTheSessionAndBindsTheNewSetInAnother)
{
    ASSERT_TRUE(portal_->serve(1));
    test::StandInBusObject* closedAt = nullptr;
    auto registrar = makeRegistrar();
    registrar->registerHotKey(1, spaceKey, controlOption);
    registrar->registerHotKey(7, mKey, controlOption);
    ASSERT_TRUE(spinUntil([&] { return !registrar->boundTrigger(7).isEmpty(); }));
    // The session's path is known only after the bind, so its object is made here. It has to be
    // served before the set changes, or the registrar's Close would reach nothing.
    test::StandInBusObject session(*bus_.service, registrar->sessionPath(),
                                   QString::fromLatin1(DesktopPortal::sessionInterface));
    // An empty reply is the whole answer; the test only needs the call to be counted.
    session.methods[QStringLiteral("Close")] = [](const QDBusMessage& call) { return call.createReply(); };
    ASSERT_TRUE(session.serve());
    closedAt = &session;

    // Dropping one of two hot keys does not edit the session: the remaining one is bound afresh in
    // another session and the old one is closed.
    registrar->unregisterHotKey(1);
    // Close is counted on the session's object and the bind on the portal's, so the wait covers
    // both and assumes no order between them.
    ASSERT_TRUE(spinUntil([&] { return portal_->binds.size() == 2 && closedAt->calls[QStringLiteral("Close")] == 1; }));
    EXPECT_EQ(portal_->binds.last(), (QList<Asked>{{"togglePanel", "Show / Hide Player", "CTRL+ALT+m"}}));
    ASSERT_TRUE(spinUntil([&] { return registrar->sessionPath() == portal_->sessions.last(); }));
    // A hot key no longer in the set has no trigger, though the old session had bound one for it.
    EXPECT_TRUE(registrar->boundTrigger(1).isEmpty());
}

// The desktop closing the session, and changing the keys it bound.
TEST_F(PortalHotKeyRegistrarTest, TheDesktopsClosedAndShortcutsChangedAreFollowed)
{
    ASSERT_TRUE(portal_->serve(1));
    auto registrar = makeRegistrar();
    int changed = 0;
    // Counts the signal itself, so a change that is ignored can be told from one that is applied.
    QObject::connect(registrar.get(), &HotKeyRegistrar::triggersChanged, registrar.get(), [&changed] { ++changed; });
    registrar->registerHotKey(1, spaceKey, controlOption);
    registrar->registerHotKey(7, mKey, controlOption);
    ASSERT_TRUE(spinUntil([&] { return !registrar->boundTrigger(7).isEmpty(); }));
    const QString session = registrar->sessionPath();

    // Another session's change, then a value of the wrong type, then ours.
    const auto changes = [](const QString& trigger) {
        // The list names togglePanel alone, which also shows what a partial list does to the other
        // shortcut.
        return QVariant::fromValue(StandInShortcutsPortal::list({{QStringLiteral("togglePanel"), trigger}}));
    };
    ASSERT_TRUE(portal_->send(QStringLiteral("ShortcutsChanged"),
                             {QVariant::fromValue(QDBusObjectPath(session + QStringLiteral("x"))), changes("Wrong")}));
    // A plain string where the list belongs must leave the triggers as they were.
    ASSERT_TRUE(portal_->send(QStringLiteral("ShortcutsChanged"),
                             {QVariant::fromValue(QDBusObjectPath(session)), QStringLiteral("Meta+Q")}));
    ASSERT_TRUE(portal_->send(QStringLiteral("ShortcutsChanged"),
                             {QVariant::fromValue(QDBusObjectPath(session)), changes("Meta+P")}));
    // The signals arrive in the order sent, so once Meta+P shows, the two before it have been
    // dealt with.
    ASSERT_TRUE(spinUntil([&] { return registrar->boundTrigger(7) == QStringLiteral("Meta+P"); }));
    // A shortcut the change does not mention keeps its trigger and is not taken as lost.
    EXPECT_EQ(registrar->boundTrigger(1), QStringLiteral("Bound CTRL+ALT+space"));
    EXPECT_EQ(changed, 2); // the bind's answer and the change

    // The desktop ending the session takes every bound hot key with it, so both are lost, as if
    // refused.
    ASSERT_TRUE(portal_->closeSession(session));
    ASSERT_TRUE(spinUntil([&] { return lost_.size() == 2; }));
    EXPECT_EQ(lost_, (QList<std::pair<std::uint32_t, int>>{{1, HotKeyRegistrar::refusedByDesktop},
                                                           {7, HotKeyRegistrar::refusedByDesktop}}));
    // An empty path means no session is held.
    EXPECT_TRUE(registrar->sessionPath().isEmpty());
    // Asked again (the app does on its next activation): a new session.
    EXPECT_EQ(registrar->registerHotKey(7, mKey, controlOption), HotKeyRegistrar::ok);
    // Unlike a chord left out of a bind, these may be asked for again unchanged. The portal
    // records the session before its Response arrives, so the wait needs the registrar's path as
    // well.
    ASSERT_TRUE(spinUntil([&] { return portal_->sessions.size() == 2 && !registrar->sessionPath().isEmpty(); }));
}

// The version is asked once at launch, waiting on the bus: a portal on
// a thread of its own answers while the caller waits.
class PortalOnItsOwnThread final : public QThread {
public:
    // Both values are set before the thread starts, and run() reads them from there. An invalid
    // version plays a portal without the interface.
    PortalOnItsOwnThread(QString address, QVariant version)
        : address_(std::move(address)), version_(std::move(version))
    {
    }

    // The connection, the object and the event loop all live on this thread. Served from the
    // test's thread, the portal could not answer while that thread is blocked in offeredVersion.
    void run() override
    {
        {
            // The inner scope ends the connection handle and the object before disconnectFromBus:
            // Qt closes a connection only when no handle to it is left, and the next case connects
            // under the same name.
            QDBusConnection bus = QDBusConnection::connectToBus(address_, name);
            test::StandInBusObject object(bus, QString::fromLatin1(DesktopPortal::path),
                                          QString::fromLatin1(PortalHotKeyRegistrar::interface));
            object.methods[QStringLiteral("Get")] = [this](const QDBusMessage& call) {
                // A valid version is returned wrapped as a property read needs, whatever its type.
                // Without one the call fails as it would on an object lacking the interface.
                return version_.isValid() ? call.createReply(QVariant::fromValue(QDBusVariant(version_)))
                                          : call.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("no"));
            };
            up_ = object.serve() && bus.registerService(QString::fromLatin1(DesktopPortal::service));
            // Released whether or not serving worked, since waitUp() would otherwise block for
            // good; up_ carries the outcome.
            ready_.release();
            // Calls are answered from this loop until quit() ends it.
            exec();
        }
        QDBusConnection::disconnectFromBus(name);
    }

    // Blocks until run() has tried to serve. The semaphore orders the write of up_ before this
    // read. Each start releases it once, so a second call would not return.
    bool waitUp()
    {
        ready_.acquire();
        return up_;
    }

    // One fixed connection name, so only one such thread may run at a time.
    static constexpr char name[] = "shortcuts-portal-own-thread";

private:
    QString address_;
    QVariant version_;
    QSemaphore ready_;
    bool up_ = false;
};

TEST_F(PortalHotKeyRegistrarTest, TheVersionIsReadFromThePortalAndNothingWithoutOne)
{
    // Nobody has called serve() in this test, so no portal owns the name.
    EXPECT_EQ(PortalHotKeyRegistrar::offeredVersion(*bus_.app, 500), std::nullopt);
    // A connection that was never opened gives nothing as well, rather than an error.
    EXPECT_EQ(PortalHotKeyRegistrar::offeredVersion(QDBusConnection(QStringLiteral("never-connected"))), std::nullopt);
    struct Case {
        const char* name;
        QVariant version;
        std::optional<unsigned> read;
    };
    // Version 0 counts as no offer. The text "1" is refused by its type, although Qt could convert
    // it to the number 1.
    const Case cases[] = {
        {"version 1", QVariant::fromValue(1u), 1u},
        {"version 2", QVariant::fromValue(2u), 2u},
        {"version 0", QVariant::fromValue(0u), std::nullopt},
        {"not a number", QStringLiteral("1"), std::nullopt},
        {"no such interface", QVariant(), std::nullopt},
    };
    for (const Case& c : cases) {
        PortalOnItsOwnThread portal(bus_.address(), c.version);
        portal.start();
        ASSERT_TRUE(portal.waitUp()) << c.name;
        EXPECT_EQ(PortalHotKeyRegistrar::offeredVersion(*bus_.app, 5000), c.read) << c.name;
        // quit() ends the loop and wait() lasts until run() has left the bus, so the portal's name
        // and the connection's name are free for the next case.
        portal.quit();
        portal.wait();
    }
}

} // namespace
} // namespace larkspin
