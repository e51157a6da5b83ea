#include "platform/linux/LogindLoginSession.h"

#include "tests/platform/StandInBusObject.h"

#include <QCoreApplication>
#include <QDBusObjectPath>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using Facts = LoginSession::Facts;
using test::spinUntil;

// logind writes a leading digit in an object path as an underscore and its hexadecimal character
// code, so _32 is session "2" and _35 is session "5", matching the Id properties below.
const QString kOurSession = QStringLiteral("/org/freedesktop/login1/session/_32");
const QString kUserSession = QStringLiteral("/org/freedesktop/login1/session/_35");

// logind with a manager that finds sessions and two sessions: the one this
// process runs in and the one it picks for the user.
class LogindLoginSessionIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString failed = bus.start();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        // The lambda returns a value, and gtest's ASSERT macros work only in functions returning
        // void; hence EXPECT here.
        const auto make = [this](const QString& path, const char* interface) {
            auto object = std::make_unique<test::StandInBusObject>(*bus.service, path, QString::fromLatin1(interface));
            EXPECT_TRUE(object->serve());
            return object;
        };
        manager = make(QString::fromLatin1(LogindLoginSession::managerPath), LogindLoginSession::managerInterface);
        ours = make(kOurSession, LogindLoginSession::sessionInterface);
        users = make(kUserSession, LogindLoginSession::sessionInterface);
        // The two sessions start with opposite values, so the facts alone tell which of them is
        // being followed.
        ours->properties = {{u"Active"_qs, true}, {u"LockedHint"_qs, false}, {u"Id"_qs, u"2"_qs}};
        users->properties = {{u"Active"_qs, false}, {u"LockedHint"_qs, true}, {u"Id"_qs, u"5"_qs}};
        // Only an unsigned 32-bit argument holding this process's own id finds the session. A call
        // with another integer type gets the error, as D-Bus types are part of the call.
        manager->methods[u"GetSessionByPID"_qs] = [](const QDBusMessage& call) {
            if (call.arguments().value(0).userType() != QMetaType::UInt
                || call.arguments().value(0).toUInt() != uint(QCoreApplication::applicationPid())) {
                return call.createErrorReply(u"org.freedesktop.login1.NoSessionForPID"_qs, u"not ours"_qs);
            }
            return call.createReply(QVariant::fromValue(QDBusObjectPath(kOurSession)));
        };
        // Answers only the name that asks logind to choose a session; other names get an error.
        manager->methods[u"GetSession"_qs] = [](const QDBusMessage& call) {
            if (call.arguments().value(0).toString() != QLatin1String(LogindLoginSession::autoSession)) {
                return call.createErrorReply(u"org.freedesktop.login1.NoSuchSession"_qs, u"no such session"_qs);
            }
            return call.createReply(QVariant::fromValue(QDBusObjectPath(kUserSession)));
        };
    }

    // The name is claimed after SetUp has put the objects on the bus, so whoever finds the service
    // finds its objects too.
    void serve() { ASSERT_TRUE(bus.service->registerService(QString::fromLatin1(LogindLoginSession::service))); }

    void listen()
    {
        // A second call replaces the earlier reader but does not clear the announced list, which
        // therefore spans all readers of a test.
        session = std::make_unique<LogindLoginSession>(*bus.app);
        QObject::connect(session.get(), &LoginSession::factsChanged, [this](Facts facts) { announced << facts; });
    }

    // Declared first so that it is destroyed last: the objects and the reader below use its
    // connections.
    test::StandInBus bus{QStringLiteral("logind-session-test")};
    std::unique_ptr<test::StandInBusObject> manager;
    std::unique_ptr<test::StandInBusObject> ours;
    std::unique_ptr<test::StandInBusObject> users;
    std::unique_ptr<LogindLoginSession> session;
    QList<Facts> announced;
};

TEST_F(LogindLoginSessionIntegrationTest, FollowsOurSessionFromLogindOnly)
{
    serve();
    listen();
    ASSERT_TRUE(spinUntil([&] { return session->facts() == Facts{.active = true, .locked = false}; }));
    // The announcement is repeated on each pass because one sent before the reader's subscription
    // is in place would be lost. Repeats don't disturb the list checked below, as unchanged facts
    // are announced only once.
    ASSERT_TRUE(spinUntil([&] {
        return ours->announce({{u"LockedHint"_qs, true}}) && session->facts() == Facts{.active = true, .locked = true};
    }));

    // Another sender's word does not count, nor does another session's.
    ASSERT_TRUE(ours->announce({{u"Active"_qs, false}}, {}, bus.impostor.get()));
    ASSERT_TRUE(users->announce({{u"LockedHint"_qs, false}}));
    // The genuine change goes last, and waiting for it ends the exchange. Had the impostor's
    // Active=false counted, the list would also hold {false, true}.
    ASSERT_TRUE(ours->announce({{u"LockedHint"_qs, false}}));
    ASSERT_TRUE(spinUntil([&] { return session->facts() == Facts{.active = true, .locked = false}; }));
    EXPECT_EQ(announced, (QList<Facts>{{true, false}, {true, true}, {true, false}}));
    // The lookup by process id succeeded, so logind must not have been asked to pick a session.
    EXPECT_EQ(manager->calls[u"GetSession"_qs], 0);
}

TEST_F(LogindLoginSessionIntegrationTest, OutsideAnySessionFollowsTheOneLogindPicks)
{
    manager->methods[u"GetSessionByPID"_qs] = [](const QDBusMessage& call) {
        return call.createErrorReply(u"org.freedesktop.login1.NoSessionForPID"_qs, u"outside any session"_qs);
    };
    serve();
    listen();
    // These are the starting values of the user's session, the reverse of ours, so the fallback
    // lookup was the one used.
    ASSERT_TRUE(spinUntil([&] { return session->facts() == Facts{.active = false, .locked = true}; }));
    ASSERT_TRUE(spinUntil([&] {
        return users->announce({{u"Active"_qs, true}, {u"LockedHint"_qs, false}})
            && session->facts() == Facts{.active = true, .locked = false};
    }));
}

TEST_F(LogindLoginSessionIntegrationTest, NoFactsWithoutLogindOrWithStrangeOnes)
{
    // No logind at all, and a bus never connected.
    listen();
    EXPECT_EQ(session->facts(), std::nullopt);
    LogindLoginSession offline(QDBusConnection(QStringLiteral("logind-session-test-never-connected")));
    EXPECT_EQ(offline.facts(), std::nullopt);

    // A logind that answers the lookups with something other than a path.
    manager->methods[u"GetSessionByPID"_qs] = [](const QDBusMessage& call) { return call.createReply(u"_32"_qs); };
    // The lookup by process id now returns a string and this one a number. Neither is an object
    // path, so neither may lead to a session.
    manager->methods[u"GetSession"_qs] = [](const QDBusMessage& call) { return call.createReply(5u); };
    serve();
    listen();
    // The one call to GetSession shows that the malformed first reply was treated like a failed
    // lookup and led on to the fallback.
    ASSERT_TRUE(spinUntil([&] { return manager->calls[u"GetSession"_qs] == 1; }));

    // Our session with a property of the wrong type has no facts until the
    // property is right again.
    ours->properties.insert(u"LockedHint"_qs, u"no"_qs);
    manager->methods[u"GetSessionByPID"_qs] = [](const QDBusMessage& call) {
        return call.createReply(QVariant::fromValue(QDBusObjectPath(kOurSession)));
    };
    listen();
    // No earlier reader got as far as our session, so the first GetAll belongs to this one.
    // Waiting for it ensures that the wrong LockedHint has been asked for before the right one is
    // announced.
    ASSERT_TRUE(spinUntil([&] { return ours->calls[u"GetAll"_qs] == 1; }));
    ASSERT_TRUE(spinUntil([&] {
        return ours->announce({{u"LockedHint"_qs, true}}) && session->facts() == Facts{.active = true, .locked = true};
    }));
    // The 1 is an int and not a bool. It is not converted, and the facts are withdrawn as a whole.
    ASSERT_TRUE(ours->announce({{u"Active"_qs, 1}}));
    ASSERT_TRUE(spinUntil([&] { return session->facts() == std::nullopt; }));
    // Losing the facts adds no entry, and the two readers before this one announced nothing.
    EXPECT_EQ(announced, (QList<Facts>{Facts{.active = true, .locked = true}}));
}

} // namespace
} // namespace larkspin
