// The portal's global shortcuts through the real xdg-desktop-portal
// frontend on a private bus, over a backend of the test's own that
// implements org.freedesktop.impl.portal.GlobalShortcuts (as a desktop
// does): what the app asks reaches the desktop, the desktop's Activated
// fires the action, and a restart of the frontend binds again.
#include "platform/linux/PortalHotKeyRegistrar.h"
#include "platform/linux/PortalRequest.h"

#include "tests/platform/StandInBusObject.h"
#include "tests/support/ChildProcess.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QFile>
#include <QPair>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {
namespace realfrontend {

using test::spinUntil;
using BackendShortcutList = QList<QPair<QString, QVariantMap>>;

const QString frontendProgram = QStringLiteral("/usr/libexec/xdg-desktop-portal");
// The .portal file names this as the bus name to call, so it has to be the name serve() registers.
const QString backendName = QStringLiteral("org.larkspin.TestShortcutsBackend");
// Written as UseIn in the .portal file and given to the frontend as XDG_CURRENT_DESKTOP; the two
// must match for it to pick this backend.
const QString desktopName = QStringLiteral("larkspintest");

// The desktop's side: every session and bind the frontend hands on, and
// its answer to a bind: everything bound, described in its own words.
class ShortcutsBackend {
public:
    // The handlers are scripted here but answer only once serve() exports the object. They capture
    // this, so the backend must stay where it was built.
    explicit ShortcutsBackend(QDBusConnection& bus)
        : bus_(bus),
          object_(bus, QString::fromLatin1(DesktopPortal::path),
                  QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts"))
    {
        object_.properties.insert(QStringLiteral("version"), QVariant::fromValue(1u));
        object_.methods[QStringLiteral("CreateSession")] = [this](const QDBusMessage& call) {
            // Argument 0 is the request's handle and argument 1 the session's, whose path the test
            // compares with the registrar's own.
            sessions.append(call.arguments().value(1).value<QDBusObjectPath>().path());
            // A backend answers in the reply itself, with code 0 and its results; the frontend
            // turns that into the Response signal the app waits for.
            return call.createReply(QVariantList{QVariant::fromValue(0u), QVariantMap()});
        };
        object_.methods[QStringLiteral("BindShortcuts")] = [this](const QDBusMessage& call) {
            BackendShortcutList bound;
            // The backend's call starts with the request's handle, so the shortcuts are argument 2
            // here.
            for (const auto& [id, details] : qdbus_cast<BackendShortcutList>(call.arguments().value(2))) {
                const QString trigger = details.value(QStringLiteral("preferred_trigger")).toString();
                asked.append({id, trigger});
                const QVariant description = details.value(QStringLiteral("description"));
                // "Desk " marks the desktop's wording: an asked CTRL+ALT+m comes back as "Desk
                // CTRL+ALT+m", which the registrar could not have taken from its own request.
                bound.append({id, QVariantMap{
                                      {QStringLiteral("description"), description},
                                      {QStringLiteral("trigger_description"), QStringLiteral("Desk ") + trigger},
                                  }});
            }
            // Counts calls, not shortcuts; the restart test waits for it to reach 2.
            ++binds;
            return call.createReply(QVariantList{
                QVariant::fromValue(0u), QVariantMap{{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}}});
        };
    }

    // The object is exported before the name is taken, so whoever sees the name can already call
    // it.
    bool serve() { return object_.serve() && bus_.registerService(backendName); }

    // Needs a session path out of `sessions`; the frontend passes the activation on to the app
    // that owns that session.
    bool activate(const QString& session, const QString& id)
    {
        return object_.emitSignal(QStringLiteral("Activated"), {QVariant::fromValue(QDBusObjectPath(session)), id,
                                                                QVariant::fromValue(qulonglong(1)), QVariantMap()});
    }

    QStringList sessions;
    // Grows over all binds and is not cleared, so the test compares it before the restart adds a
    // second entry.
    QList<std::pair<QString, QString>> asked;
    int binds = 0;

private:
    QDBusConnection& bus_;
    test::StandInBusObject object_;
};

class PortalFrontendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test's body from running.
        if (!QFile::exists(frontendProgram)) {
            GTEST_SKIP() << "xdg-desktop-portal is not installed (" << frontendProgram.toStdString() << ")";
        }
        // Qt can only read and write this nested list over D-Bus once both the pair and the list
        // are registered.
        qDBusRegisterMetaType<QPair<QString, QVariantMap>>();
        qDBusRegisterMetaType<BackendShortcutList>();
        const QString failed = bus_.start();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        ASSERT_TRUE(portals_.isValid());
        QFile entry(portals_.filePath(desktopName + QStringLiteral(".portal")));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(QStringLiteral("[portal]\nDBusName=%1\nInterfaces=org.freedesktop.impl.portal.GlobalShortcuts\n"
                                   "UseIn=%2\n")
                        .arg(backendName, desktopName)
                        .toUtf8());
        // Closing flushes the text to disk, where a frontend started later reads it.
        entry.close();
        backend_ = std::make_unique<ShortcutsBackend>(*bus_.service);
        ASSERT_TRUE(backend_->serve());
    }

    // The frontend on the private bus only (its system bus too), reading
    // its backends from the test's folder alone.
    QString startFrontend()
    {
        QProcess& process = frontend_.prepare();
        // Starts from the real environment so the child keeps what it needs to run; only the
        // entries below are replaced.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus_.address());
        env.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), portals_.path());
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktopName);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // With --replace a new frontend may take the portal's name over from an earlier one.
        if (const QString failed = frontend_.start(frontendProgram, {QStringLiteral("--replace")}); !failed.isEmpty()) {
            return failed;
        }
        // Waits for the name, since a call made before the frontend owns it would find no portal.
        // An empty string means it is up.
        return frontend_.waitUntilUp(QStringLiteral("portal name on the bus"), [this] {
            return bus_.app->interface()->isServiceRegistered(QString::fromLatin1(DesktopPortal::service)).value();
        });
    }

    // Members go in reverse order, so the frontend ends first and the bus, which the others talk
    // through, goes last.
    test::StandInBus bus_{QStringLiteral("shortcuts-frontend")};
    QTemporaryDir portals_;
    QTemporaryDir runtime_;
    std::unique_ptr<ShortcutsBackend> backend_;
    test::ChildProcess frontend_;
};

TEST_F(PortalFrontendTest, TheDesktopBindsWhatTheAppAsksItsActivationFiresAndARestartBindsAgain)
{
    const QString failed = startFrontend();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    const std::optional<unsigned> version = PortalHotKeyRegistrar::offeredVersion(*bus_.app);
    ASSERT_TRUE(version.has_value()) << "the frontend offers no global shortcuts";

    PortalHotKeyRegistrar registrar(*bus_.app, *version);
    registrar.describeHotKey(7, QStringLiteral("togglePanel"), QStringLiteral("Show / Hide Player"));
    QList<std::uint32_t> pressed;
    QObject::connect(&registrar, &HotKeyRegistrar::pressed, &registrar,
                     [&](std::uint32_t id) { pressed.append(id); });
    // ok only says the wish was taken; the desktop's answer comes later over the bus, hence the
    // wait for a bound trigger.
    ASSERT_EQ(registrar.registerHotKey(7, 46, 0x1800), HotKeyRegistrar::ok);
    ASSERT_TRUE(spinUntil([&] { return !registrar.boundTrigger(7).isEmpty(); })) << frontend_.report().toStdString();
    EXPECT_EQ(registrar.boundTrigger(7), QStringLiteral("Desk CTRL+ALT+m"));
    EXPECT_EQ(backend_->asked, (QList<std::pair<QString, QString>>{{"togglePanel", "CTRL+ALT+m"}}));
    ASSERT_EQ(backend_->sessions.size(), 1);
    EXPECT_EQ(backend_->sessions.first(), registrar.sessionPath());

    ASSERT_TRUE(backend_->activate(backend_->sessions.first(), QStringLiteral("togglePanel")));
    ASSERT_TRUE(spinUntil([&] { return !pressed.isEmpty(); })) << frontend_.report().toStdString();
    EXPECT_EQ(pressed, QList<std::uint32_t>{7});

    // The frontend restarts: a new session, bound again, whose activation fires.
    frontend_.stop();
    // Nothing is registered again here: the same registrar has to notice the portal's return by
    // itself.
    const QString again = startFrontend();
    ASSERT_TRUE(again.isEmpty()) << again.toStdString();
    // Waits for the registrar's session as well as the second bind, because an activation fires
    // only for the session it currently holds.
    ASSERT_TRUE(
        spinUntil([&] { return backend_->binds == 2 && registrar.sessionPath() == backend_->sessions.last(); }))
        << frontend_.report().toStdString();
    EXPECT_EQ(backend_->sessions.size(), 2);
    ASSERT_TRUE(backend_->activate(backend_->sessions.last(), QStringLiteral("togglePanel")));
    // The first press was never followed by Deactivated, yet this one counts: a key held in the
    // old session does not block the new one.
    ASSERT_TRUE(spinUntil([&] { return pressed.size() == 2; })) << frontend_.report().toStdString();
}

} // namespace realfrontend
} // namespace
} // namespace larkspin
